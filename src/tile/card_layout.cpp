#include "tile/card_layout.h"

#include <algorithm>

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
