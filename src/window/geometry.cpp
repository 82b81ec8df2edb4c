#include "window/geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

bool intersects_any(const Rect& place, const std::vector<Rect>& screens) {
    for (const Rect& s : screens) {
        const bool apart = place.x >= s.x + s.width || s.x >= place.x + place.width || place.y >= s.y + s.height ||
                           s.y >= place.y + place.height;
        if (!apart && place.width > 0 && place.height > 0) return true;
    }
    return false;
}

std::optional<Point> place_in_view(const Rect& place, const std::vector<Rect>& areas) {
    if (areas.empty() || intersects_any(place, areas)) return std::nullopt;
    // The gap between two rectangles along one axis; 0 where they overlap on it.
    const auto gap = [](std::int64_t a, std::int64_t a_len, std::int64_t b, std::int64_t b_len) {
        return std::max<std::int64_t>({0, b - (a + a_len), a - (b + b_len)});
    };
    const Rect* nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const Rect& area : areas) {
        const std::int64_t dx = gap(place.x, place.width, area.x, area.width);
        const std::int64_t dy = gap(place.y, place.height, area.y, area.height);
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = &area;
        }
    }
    const auto inside = [](int at, int length, int from, int span) {
        return std::max(from, std::min(at, from + span - length));
    };
    return Point{inside(place.x, place.width, nearest->x, nearest->width),
                 inside(place.y, place.height, nearest->y, nearest->height)};
}
