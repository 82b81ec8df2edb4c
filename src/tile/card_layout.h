#pragma once
// The geometry of the countdown cards, free of widgets: where a card's three
// texts are anchored, the outline of its shape (20 points smoothed by the
// midpoint rule) and the size of the tile for n cards.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PointF {
    double x = 0;
    double y = 0;
    bool operator==(const PointF&) const = default;
};

// task_geometry: card width and height, horizontal margin, vertical margin
// (also the gap between cards).
struct CardGeometry {
    int w = 276;
    int h = 60;
    int mx = 12;
    int my = 12;
};

// Anchor points of one card whose top edge is t: the name's top-left corner,
// the date's bottom-left corner and the middle of the count's right edge.
struct CardAnchors {
    PointF name;
    PointF date;
    PointF count;
};
CardAnchors card_anchors(const CardGeometry& g, double t);

// The 20 points of a card shape from (x1, y1) to (x2, y2) with corner radius r.
std::array<PointF, 20> corner_points(double x1, double y1, double x2, double y2, double r);

// One piece of a smoothed outline: a quadratic curve from the end of the
// previous piece to `end` with control point `control`. It is straight when the
// control point coincides with one of its ends.
struct OutlineSegment {
    PointF control;
    PointF end;
    bool straight = false;
};

struct Outline {
    PointF start;
    std::vector<OutlineSegment> segments;  // pieces of zero length are left out
};

// The closed smoothed outline through the points: for each point Pi, a curve
// from the midpoint of P(i-1)Pi to the midpoint of PiP(i+1) with Pi as control.
Outline smooth_closed(const std::vector<PointF>& points);

struct SizeI {
    int width = 0;
    int height = 0;
    bool operator==(const SizeI&) const = default;
};

// The tile for n cards: w + 2 mx wide, my + n (h + my) high, and as high as one
// card when there is none. A line telling of the cards left out, `more_height`
// high, adds its height and a gap.
SizeI tile_size(const CardGeometry& g, std::size_t cards, int more_height = 0);

// The stored card geometry held to what the Control tab offers (width 200-320,
// height 40-80, margins 1-20): a damaged store draws like the nearest setting.
CardGeometry held_card_geometry(std::int64_t w, std::int64_t h, std::int64_t mx, std::int64_t my);

// A stored font size held to its slider's range, 1 to `largest`.
int held_font_size(std::int64_t points, int largest);

// How many of `total` cards a tile no higher than `height` shows, nearest
// first, and whether the line telling how many more there are (`more_height`
// high) takes the last place. Never none at all: at least that line.
struct Rows {
    std::size_t total = 0;
    std::size_t cards = 0;
    bool more = false;
    bool operator==(const Rows&) const = default;
};
Rows rows_that_fit(const CardGeometry& g, std::size_t total, int height, int more_height);

// A name as a card draws it: its first 1,000 characters (UTF-8), on one
// line, each control character (newlines, tabs, line separators) a space.
inline constexpr std::size_t kDrawnNameLength = 1000;
std::string card_name(std::string_view name);
