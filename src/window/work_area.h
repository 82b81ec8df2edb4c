#pragma once
// Right and bottom edges of the primary monitor's work area: the bounds the tile
// is kept inside when it is dropped across an edge. Left and top are always 0.

struct WorkArea {
    int right = 0;
    int bottom = 0;
};

// In the device-independent pixels that window positions use
// (work_area_linux.cpp; on Windows work_area_win_qt.cpp over the call below).
WorkArea primary_work_area();

#ifdef _WIN32
// MonitorFromPoint(0, 0) + GetMonitorInfo: rcWork's right and bottom, in
// physical pixels (work_area_win.cpp, free of Qt).
WorkArea primary_work_area_physical();
#endif
