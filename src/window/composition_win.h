#pragma once
// The Windows composition backend, with a seam that reports what was handed to
// SetWindowCompositionAttribute (tests run under wine, where the call exists
// and always fails, so only the hand-over can be checked).

#include <functional>
#include <memory>

#include "window/window_effect.h"

// Called after every SetWindowCompositionAttribute call with its arguments and
// its result.
using CompositionRecorder =
    std::function<void(NativeWindow window, const WINDOWCOMPOSITIONATTRIBDATA& data, bool result)>;

// Loads user32 and binds SetWindowCompositionAttribute by name (the Windows
// headers do not declare it); throws std::runtime_error naming what is
// missing.
std::unique_ptr<CompositionBackend> make_win32_composition(CompositionRecorder recorder = {});
