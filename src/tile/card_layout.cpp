#include "tile/card_layout.h"

#include <algorithm>
#include <limits>

CardAnchors card_anchors(const CardGeometry& g, double t) {
    const double w = g.w, h = g.h, mx = g.mx;
    return {
        {mx + w / 25, t + h / 9},
        {mx + w / 25, t + h * 7 / 8},
        {mx + w - w / 20, t + h / 2},
    };
}

std::array<PointF, 20> corner_points(double x1, double y1, double x2, double y2, double r) {
    return {{
        {x1 + r, y1}, {x1 + r, y1}, {x2 - r, y1}, {x2 - r, y1}, {x2, y1},     {x2, y1 + r}, {x2, y1 + r},
        {x2, y2 - r}, {x2, y2 - r}, {x2, y2},     {x2 - r, y2}, {x2 - r, y2}, {x1 + r, y2}, {x1 + r, y2},
        {x1, y2},     {x1, y2 - r}, {x1, y2 - r}, {x1, y1 + r}, {x1, y1 + r}, {x1, y1},
    }};
}

namespace {
PointF mid(PointF a, PointF b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
}  // namespace

Outline smooth_closed(const std::vector<PointF>& p) {
    Outline out;
    const std::size_t n = p.size();
    if (n == 0) return out;
    out.start = mid(p[n - 1], p[0]);
    PointF at = out.start;
    for (std::size_t i = 0; i < n; ++i) {
        const PointF control = p[i];
        const PointF end = mid(p[i], p[(i + 1) % n]);
        if (at == end && at == control) continue;
        out.segments.push_back({control, end, control == at || control == end});
        at = end;
    }
    return out;
}

SizeI tile_size(const CardGeometry& g, std::size_t cards) {
    const std::size_t rows = cards == 0 ? 1 : cards;
    return {g.w + 2 * g.mx, g.my + static_cast<int>(rows) * (g.h + g.my)};
}

bool intersects_any(const RectI& place, const std::vector<RectI>& screens) {
    for (const RectI& s : screens) {
        const bool apart = place.x >= s.x + s.width || s.x >= place.x + place.width || place.y >= s.y + s.height ||
                           s.y >= place.y + place.height;
        if (!apart && place.width > 0 && place.height > 0) return true;
    }
    return false;
}

std::optional<PointI> place_in_view(const RectI& place, const std::vector<RectI>& areas) {
    if (areas.empty() || intersects_any(place, areas)) return std::nullopt;
    // The gap between two rectangles along one axis; 0 where they overlap on it.
    const auto gap = [](std::int64_t a, std::int64_t a_len, std::int64_t b, std::int64_t b_len) {
        return std::max<std::int64_t>({0, b - (a + a_len), a - (b + b_len)});
    };
    const RectI* nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const RectI& area : areas) {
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
    return PointI{inside(place.x, place.width, nearest->x, nearest->width),
                  inside(place.y, place.height, nearest->y, nearest->height)};
}
