#pragma once
// Where a dragged window lands on release: the edge-snapping rule, as a plain
// function so that it can be checked without a window.

// One axis. `pos` is where the drag would leave the window's near edge, `size`
// its extent, `bound` the far bound of the work area (the near bound is always
// 0), `offset` the gap kept from an edge that was crossed. The tests are strict:
// an edge that lands exactly on a bound stays. The far edge wins when both are
// crossed (a window wider than the work area).
int snap_axis(int pos, int size, int bound, int offset);

struct Point2 {
    int x = 0;
    int y = 0;
    bool operator==(const Point2&) const = default;
};

// The place of a released window: abs + delta, snapped on both axes
// independently when auto_margin is on.
Point2 release_position(Point2 abs, Point2 delta, int width, int height, int work_right, int work_bottom, int offset,
                        bool auto_margin);
