#include <windows.h>

#include "window/work_area.h"

WorkArea primary_work_area_physical() {
    const POINT origin{0, 0};
    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return {};
    return {static_cast<int>(info.rcWork.right), static_cast<int>(info.rcWork.bottom)};
}
