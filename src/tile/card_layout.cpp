/*
 * Computes the geometry of a tile of stacked cards and prepares the names drawn on them.
 * Configured sizes are clamped first, and the row arithmetic relies on the positive height and gap
 * this gives. tile_size and rows_that_fit use the same spacing, so they must change together.
 * Corner points pass through smooth_closed to become a rounded outline.
 */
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

// Points where an edge meets a corner are doubled, corners are single. In smooth_closed the
// doubling keeps the edges straight, so only corners bend: with x2 = 100, y1 = 0 and r = 10, the
// curve runs from (95, 0) to (100, 5).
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
        // Three coinciding points would add a segment of no length.
        if (at == end && at == control) continue;
        // The flag marks a straight segment: a control point lying on either end gives the curve
        // no bend.
        out.segments.push_back({control, end, control == at || control == end});
        at = end;
    }
    return out;
}

SizeI tile_size(const CardGeometry& g, std::size_t cards, int more_height) {
    if (more_height > 0) return {g.w + 2 * g.mx, g.my + static_cast<int>(cards) * (g.h + g.my) + more_height + g.my};
    // An empty tile keeps the height of one card.
    const std::size_t rows = cards == 0 ? 1 : cards;
    return {g.w + 2 * g.mx, g.my + static_cast<int>(rows) * (g.h + g.my)};
}

CardGeometry held_card_geometry(std::int64_t w, std::int64_t h, std::int64_t mx, std::int64_t my) {
    const auto held = [](std::int64_t v, int lo, int hi) {
        // Clamped in 64 bits before narrowing, so a huge setting ends at its limit instead of
        // wrapping.
        return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
    };
    return {held(w, 200, 320), held(h, 40, 80), held(mx, 1, 20), held(my, 1, 20)};
}

int held_font_size(std::int64_t points, int largest) {
    // largest must be at least 1, as std::clamp requires ordered bounds.
    return static_cast<int>(std::clamp<std::int64_t>(points, 1, largest));
}

Rows rows_that_fit(const CardGeometry& g, std::size_t total, int height, int more_height) {
    const std::int64_t row = g.h + g.my;
    const auto fitting = [&](std::int64_t room) {
        // Negative room must become 0 before the cast, or it would turn into a huge count.
        return static_cast<std::size_t>(std::max<std::int64_t>(0, room / row));
    };
    if (total <= fitting(std::int64_t{height} - g.my)) return {total, total, false};
    // The extra row costs its height and one more gap. With h = 60, my = 5, height 200 and
    // more_height 20, three cards fit exactly, but of four only 170 / 65 = 2 are shown.
    return {total, std::min(total, fitting(std::int64_t{height} - g.my - more_height - g.my)), true};
}

std::string card_name(std::string_view name) {
    std::string out;
    out.reserve(std::min(name.size(), kDrawnNameLength * 4));
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size() && characters < kDrawnNameLength; ++characters) {
        const auto lead = static_cast<unsigned char>(name[i]);
        std::size_t length = 1;
        if (lead >= 0xf0)
            length = 4;
        else if (lead >= 0xe0)
            length = 3;
        else if (lead >= 0xc0)
            length = 2;
        // A sequence cut off by the end of the name is shortened to the bytes that remain.
        length = std::min(length, name.size() - i);
        const std::string_view c = name.substr(i, length);
        i += length;
        // C0 controls and DEL, C1 controls (U+0080-U+009F), and the line and
        // paragraph separators U+2028 and U+2029.
        const bool control = (length == 1 && (lead < 0x20 || lead == 0x7f)) ||
                             (length == 2 && lead == 0xc2 && static_cast<unsigned char>(c[1]) < 0xa0) ||
                             c == "\u2028" || c == "\u2029";
        if (control)
            out += ' ';
        else
            out += c;
    }
    return out;
}
