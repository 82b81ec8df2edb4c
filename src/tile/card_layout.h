#pragma once
// The geometry of the countdown cards, free of widgets: where a card's three
// texts are anchored, the outline of its shape (20 points smoothed by the
// midpoint rule) and the size of the tile for n cards.

#include <array>
#include <cstdint>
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
// card when there is none.
SizeI tile_size(const CardGeometry& g, std::size_t cards);
