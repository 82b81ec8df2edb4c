#pragma once
// The toolkit's side of the monitor lookup, shared by both platforms.

#include <QScreen>

#include "window/work_area.h"

// The screen that holds the point, or else the nearest one; null without any.
QScreen* screen_for(Point point);

// A screen as the toolkit reports it: its geometry's left and top, its
// available geometry's right and bottom.
MonitorArea area_of(const QScreen& screen);
