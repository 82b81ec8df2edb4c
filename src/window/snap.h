#pragma once
// Where a dragged window lands on release: the edge-snapping rule, as a plain
// function so that it can be checked without a window.

#include "window/geometry.h"

// One axis. `pos` is where the drag would leave the window's near edge, `size`
// its extent, `near_bound` and `far_bound` the monitor's edges on that axis,
// `offset` the gap kept from an edge that was crossed. The tests are strict: an
// edge that lands exactly on a bound stays. The far edge wins when both are
// crossed (a window wider than the work area).
int snap_axis(int pos, int size, int near_bound, int far_bound, int offset);

// The bounds a release is kept inside: on the primary monitor 0 and 0 on the
// near sides, elsewhere that monitor's left and top edges; on the far sides
// the work area's right and bottom edges.
struct SnapBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const SnapBounds&) const = default;
};

// The place of a released window: abs + delta, snapped on both axes
// independently when auto_margin is on.
Point release_position(Point abs, Point delta, int width, int height, const SnapBounds& bounds, int offset,
                       bool auto_margin);
