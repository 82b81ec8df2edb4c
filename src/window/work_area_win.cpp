/*
 * Asks for the monitor nearest to a physical point and copies its rectangles into plain structs.
 * The two system calls come in through MonitorCalls, so substitutes run through the same code.
 */
#include "window/work_area_win.h"

namespace {

NativeRect native(const RECT& r) {
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

}  // namespace

MonitorCalls system_monitor_calls() {
    return {[](POINT point, DWORD flags) { return MonitorFromPoint(point, flags); },
            [](HMONITOR monitor, MONITORINFO* info) { return GetMonitorInfoW(monitor, info); }};
}

std::optional<NativeMonitor> monitor_at_physical(Point point, const MonitorCalls& calls) {
    // Nearest: a pointer in the gap between two monitors still finds one.
    HMONITOR monitor = calls.monitor_from_point(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
    if (!monitor) return std::nullopt;
    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize is filled in beforehand.
    info.cbSize = sizeof info;
    // A monitor that vanished between the calls ends here as nothing.
    if (!calls.get_monitor_info(monitor, &info)) return std::nullopt;
    return NativeMonitor{native(info.rcMonitor), native(info.rcWork), (info.dwFlags & MONITORINFOF_PRIMARY) != 0};
}

std::optional<NativeMonitor> monitor_at_physical(Point point) {
    return monitor_at_physical(point, system_monitor_calls());
}
