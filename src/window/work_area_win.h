#pragma once
// The user32 calls behind the monitor lookup, as a seam for the tests.

#include <windows.h>

#include <functional>
#include <optional>

#include "window/work_area.h"

struct MonitorCalls {
    std::function<HMONITOR(POINT, DWORD)> monitor_from_point;
    std::function<BOOL(HMONITOR, MONITORINFO*)> get_monitor_info;
};

// MonitorFromPoint and GetMonitorInfoW themselves.
MonitorCalls system_monitor_calls();

std::optional<NativeMonitor> monitor_at_physical(Point point, const MonitorCalls& calls);
