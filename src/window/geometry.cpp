/*
 * Integer geometry for keeping windows on screen: whether a rectangle shows on a screen, which
 * area it belongs to, and where to move it when it is out of view or has outgrown its area.
 * Overlaps, gaps and squared distances are computed in 64 bits, so products of int coordinates do
 * not overflow an int. An empty optional from the placing functions tells the caller to leave the
 * window where it is.
 */
#include "window/geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The overlap of two spans on one axis; 0 where they do not meet.
std::int64_t overlap(std::int64_t a, std::int64_t a_len, std::int64_t b, std::int64_t b_len) {
    return std::max<std::int64_t>(0, std::min(a + a_len, b + b_len) - std::max(a, b));
}

// The gap between two spans on one axis; 0 where they overlap on it.
std::int64_t gap(std::int64_t a, std::int64_t a_len, std::int64_t b, std::int64_t b_len) {
    // With non-negative lengths at most one of the two differences is positive: the one for the
    // side the other span lies on.
    return std::max<std::int64_t>({0, b - (a + a_len), a - (b + b_len)});
}

// The area nearest to `place` (the first of equals); null when there is none.
const Rect* nearest_area(const Rect& place, const std::vector<Rect>& areas) {
    const Rect* nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const Rect& area : areas) {
        const std::int64_t dx = gap(place.x, place.width, area.x, area.width);
        const std::int64_t dy = gap(place.y, place.height, area.y, area.height);
        // Squared distances order the same way as real ones, so no root is needed; the strict
        // comparison keeps the first of equals.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = &area;
        }
    }
    return nearest;
}

}  // namespace

bool intersects_any(const Rect& place, const std::vector<Rect>& screens) {
    for (const Rect& s : screens) {
        // Rectangles that merely share an edge count as apart, and a place without width or height
        // meets nothing.
        const bool apart = place.x >= s.x + s.width || s.x >= place.x + place.width || place.y >= s.y + s.height ||
                           s.y >= place.y + place.height;
        if (!apart && place.width > 0 && place.height > 0) return true;
    }
    return false;
}

std::optional<Point> place_in_view(const Rect& place, const std::vector<Rect>& areas) {
    if (areas.empty() || intersects_any(place, areas)) return std::nullopt;
    const Rect* nearest = nearest_area(place, areas);
    const auto inside = [](int at, int length, int from, int span) {
        // In an area from 0 to 1920, a 300 wide window at 2000 moves to 1620 and one at -500 moves
        // to 0. The outer max lets the near edge win when the window is longer than the area.
        return std::max(from, std::min(at, from + span - length));
    };
    return Point{inside(place.x, place.width, nearest->x, nearest->width),
                 inside(place.y, place.height, nearest->y, nearest->height)};
}

const Rect* home_area(const Rect& place, const std::vector<Rect>& areas) {
    const Rect* best = nullptr;
    std::int64_t most = 0;
    for (const Rect& area : areas) {
        // A size below 1 counts as 1, so a place with no size yet still belongs to the area
        // containing its corner.
        const std::int64_t shared = overlap(place.x, std::max(place.width, 1), area.x, area.width) *
                                    overlap(place.y, std::max(place.height, 1), area.y, area.height);
        if (shared > most) {
            most = shared;
            best = &area;
        }
    }
    return best ? best : nearest_area(place, areas);
}

std::optional<Point> fit_in_area(const Rect& drawn, const Rect& before, const Rect& area, int offset) {
    // One axis: the new near edge, or `at` when the far edge is not crossed.
    const auto fit = [offset](std::int64_t at, std::int64_t length, std::int64_t was_at, std::int64_t was_length,
                              std::int64_t from, std::int64_t span) {
        const std::int64_t end = from + span;
        if (at + length <= end) return at;
        // Keeps the margin the window had to the far edge, if it was between 0 and offset. With
        // the area ending at 1000, offset 10 and a former span of 690 to 990, the margin is 10, so
        // a new length of 400 starts at 590.
        const std::int64_t kept = end - (was_at + was_length);
        const std::int64_t distance = kept >= 0 && kept <= offset ? kept : 0;
        return std::max(from, end - length - distance);
    };
    const std::int64_t x = fit(drawn.x, drawn.width, before.x, before.width, area.x, area.width);
    const std::int64_t y = fit(drawn.y, drawn.height, before.y, before.height, area.y, area.height);
    if (x == drawn.x && y == drawn.y) return std::nullopt;
    return Point{static_cast<int>(x), static_cast<int>(y)};
}
