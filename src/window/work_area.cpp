#include "window/work_area.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Whole pixels the way the toolkit rounds them: halves away from the origin.
int round_px(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

SnapBounds snap_bounds(const MonitorArea& monitor) {
    if (monitor.primary) return {0, 0, monitor.right, monitor.bottom};
    return {monitor.left, monitor.top, monitor.right, monitor.bottom};
}

MonitorArea to_device_independent(const NativeMonitor& native, double scale) {
    if (!(scale > 0)) scale = 1.0;
    const NativeRect& m = native.monitor;
    const NativeRect& w = native.work;
    // The work area's own corner and extent, each scaled as the toolkit
    // scales a rectangle, so that the edges agree with its screen geometry.
    const int work_x = m.left + round_px((w.left - m.left) / scale);
    const int work_y = m.top + round_px((w.top - m.top) / scale);
    return {m.left, m.top, work_x + round_px((w.right - w.left) / scale), work_y + round_px((w.bottom - w.top) / scale),
            native.primary};
}

Point to_physical(Point point, Point origin, double scale) {
    if (!(scale > 0)) scale = 1.0;
    return {origin.x + round_px((point.x - origin.x) * scale), origin.y + round_px((point.y - origin.y) * scale)};
}

int screen_index_for(Point point, const std::vector<Rect>& screens) {
    // The distance from a coordinate to a span along one axis; 0 inside it.
    const auto gap = [](std::int64_t at, std::int64_t from, std::int64_t length) {
        if (at < from) return from - at;
        if (at >= from + length) return at - (from + length - 1);
        return std::int64_t{0};
    };
    int nearest = -1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < static_cast<int>(screens.size()); ++i) {
        const Rect& s = screens[static_cast<std::size_t>(i)];
        if (s.width <= 0 || s.height <= 0) continue;
        const std::int64_t dx = gap(point.x, s.x, s.width);
        const std::int64_t dy = gap(point.y, s.y, s.height);
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = i;
        }
    }
    return nearest;
}
