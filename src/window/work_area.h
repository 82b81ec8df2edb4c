#pragma once
// The monitor a window is dropped on: which one holds the pointer, and the
// bounds the window is kept inside there. The conversions are plain functions;
// the lookups live in work_area_linux.cpp and, on Windows, work_area_win.cpp
// (the user32 calls) with work_area_win_qt.cpp (the scale).

#include <optional>
#include <vector>

#include "window/snap.h"

// A monitor in the coordinates windows are placed in: its own left and top
// edges, the right and bottom edges of its work area (what taskbars and
// panels leave free), and whether it is the primary monitor.
struct MonitorArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool primary = false;
    bool operator==(const MonitorArea&) const = default;
};

// The snapping bounds on that monitor: the primary keeps 0 and 0 on the near
// sides (so a taskbar at its left or top is not taken into account); any
// other monitor uses its own left and top edges.
SnapBounds snap_bounds(const MonitorArea& monitor);

// Edges as Windows gives them: right and bottom exclusive, physical pixels.
struct NativeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct NativeMonitor {
    NativeRect monitor;  // the whole monitor
    NativeRect work;     // its work area
    bool primary = false;
};

// From physical pixels to the device-independent ones that window positions
// use, with the monitor's own scale (1.5 at 150 %): the toolkit keeps a
// monitor's top-left corner where it is and divides distances from it by the
// scale, rounding to whole pixels. Left and top come from the monitor, right
// and bottom from its work area.
MonitorArea to_device_independent(const NativeMonitor& native, double scale);

// The inverse for a point on a monitor whose top-left corner is `origin`.
Point to_physical(Point point, Point origin, double scale);

// The screen that holds the point, or else the nearest one (the first of
// equals); -1 when there is none.
int screen_index_for(Point point, const std::vector<Rect>& screens);

// The monitor under the pointer (the nearest when the pointer is on none),
// measured at the moment of the call, in device-independent pixels. Nothing
// when there is no screen at all.
std::optional<MonitorArea> monitor_work_area(Point pointer);

#ifdef _WIN32
// MonitorFromPoint (nearest monitor) + GetMonitorInfoW on a point in physical
// pixels; nothing when Windows answers with no monitor (work_area_win.cpp).
std::optional<NativeMonitor> monitor_at_physical(Point point);
#endif
