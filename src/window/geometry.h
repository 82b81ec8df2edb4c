#pragma once
// Whole-pixel points and rectangles in the coordinates windows are placed in,
// and the rule that brings a window nobody can see back onto a screen. Plain
// data and functions, free of the toolkit: the Windows layer uses them too.

#include <optional>
#include <vector>

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Whether a window placed at `place` overlaps any of the screens at all. A
// window without width or height overlaps none.
bool intersects_any(const Rect& place, const std::vector<Rect>& screens);

// Where a window placed at `place` has to go to be seen again: nowhere
// (nullopt) while it overlaps one of the work areas; otherwise the nearest
// place wholly inside the nearest work area, held at that area's left and top
// edges where the window is larger than it.
std::optional<Point> place_in_view(const Rect& place, const std::vector<Rect>& areas);
