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

// The work area a window placed at `place` is on: the one it overlaps most,
// else the nearest one. Null without work areas.
const Rect* home_area(const Rect& place, const std::vector<Rect>& areas);

// Where a window drawn at `drawn` has to go so that it ends at the right and
// bottom edges of `area` or before them: nowhere (nullopt) when it does. It
// moves left or up just enough; the distance of at most `offset` that it kept
// from such an edge at `before` (its place before it grew: snapped there) is
// kept. Wider or taller than the area: its left or top edge is the area's.
std::optional<Point> fit_in_area(const Rect& drawn, const Rect& before, const Rect& area, int offset);
