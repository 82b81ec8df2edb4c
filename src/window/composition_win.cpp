/*
 * Passes window composition data to user32's SetWindowCompositionAttribute, which is looked up by
 * name while the backend is constructed and called through the stored pointer on each apply. A
 * missing library or function therefore surfaces as an exception from the factory, before there is
 * a backend to call.
 */
#include "window/composition_win.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {

using SetWindowCompositionAttributeFn = BOOL(WINAPI*)(HWND, WINDOWCOMPOSITIONATTRIBDATA*);

HMODULE load(const wchar_t* name, const char* label) {
    HMODULE module = LoadLibraryW(name);
    if (!module) throw std::runtime_error(std::string("cannot load ") + label);
    return module;
}

template <typename Fn>
Fn bind(HMODULE module, const char* name) {
    // GetProcAddress returns a generic function pointer; the cast through
    // void* keeps the compiler's function-cast warning quiet.
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn) throw std::runtime_error(std::string("function not found: ") + name);
    return fn;
}

class Win32Composition : public CompositionBackend {
public:
    explicit Win32Composition(CompositionRecorder recorder) : recorder_(std::move(recorder)) {
        // The handle is not released afterwards, which keeps the bound function pointer valid for
        // as long as the backend uses it.
        HMODULE user32 = load(L"user32", "user32");
        set_composition_ = bind<SetWindowCompositionAttributeFn>(user32, "SetWindowCompositionAttribute");
    }

    void apply(NativeWindow window, const WINDOWCOMPOSITIONATTRIBDATA& data) override {
        // The function type takes a mutable pointer, hence the const_cast. A FALSE result is not
        // raised; it only reaches the recorder.
        const BOOL result =
            set_composition_(reinterpret_cast<HWND>(window), const_cast<WINDOWCOMPOSITIONATTRIBDATA*>(&data));
        // An empty std::function must be skipped, since calling one throws std::bad_function_call.
        if (recorder_) recorder_(window, data, result != FALSE);
    }

private:
    CompositionRecorder recorder_;
    SetWindowCompositionAttributeFn set_composition_ = nullptr;
};

}  // namespace

std::unique_ptr<CompositionBackend> make_win32_composition(CompositionRecorder recorder) {
    return std::make_unique<Win32Composition>(std::move(recorder));
}

std::unique_ptr<CompositionBackend> make_composition_backend() { return make_win32_composition(); }

int see_through_alpha() { return 1; }
