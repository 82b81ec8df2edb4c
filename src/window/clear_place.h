#pragma once
// Where a window opens so that another one that stays above it (the tile)
// does not lie over it. A plain function of rectangles, free of the toolkit.

#include <optional>

#include "window/geometry.h"

// The place for `window` (its outer rectangle, frame included) away from
// `cover`: nowhere (nullopt) when the two do not meet, or when `area` has no
// room for the window beside the cover. Otherwise the nearest of the places
// just right of, left of, below or above the cover, `gap` pixels from it and
// wholly inside `area`, each as close to where the window was as `area`
// allows.
std::optional<Rect> place_clear_of(const Rect& window, const Rect& cover, const Rect& area, int gap);
