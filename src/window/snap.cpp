/*
 * Settles the two axes of a dropped window independently of each other; without auto_margin the
 * plain sum of abs and delta is the answer and bounds go unread.
 */
#include "window/snap.h"

int snap_axis(int pos, int size, int near_bound, int far_bound, int offset) {
    // pos 1500, size 499, far_bound 1920, offset 3: 1999 crosses, giving 1418.
    if (size + pos > far_bound) return far_bound - size - offset;
    if (pos < near_bound) return near_bound + offset;
    return pos;
}

Point release_position(Point abs, Point delta, int width, int height, const SnapBounds& bounds, int offset,
                       bool auto_margin) {
    const Point dropped{abs.x + delta.x, abs.y + delta.y};
    if (!auto_margin) return dropped;
    return {snap_axis(dropped.x, width, bounds.left, bounds.right, offset),
            snap_axis(dropped.y, height, bounds.top, bounds.bottom, offset)};
}
