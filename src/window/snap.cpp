#include "window/snap.h"

int snap_axis(int pos, int size, int bound, int offset) {
    if (size + pos > bound) return bound - size - offset;
    if (pos < 0) return 0 + offset;
    return pos;
}

Point2 release_position(Point2 abs, Point2 delta, int width, int height, int work_right, int work_bottom, int offset,
                        bool auto_margin) {
    const Point2 dropped{abs.x + delta.x, abs.y + delta.y};
    if (!auto_margin) return dropped;
    return {snap_axis(dropped.x, width, work_right, offset), snap_axis(dropped.y, height, work_bottom, offset)};
}
