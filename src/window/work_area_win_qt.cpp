#include <QGuiApplication>
#include <QScreen>

#include "window/work_area.h"

// Windows reports physical pixels; Qt places windows in device-independent
// ones, so a scaled screen (125 %, 150 %) needs the division.
WorkArea primary_work_area() {
    const WorkArea physical = primary_work_area_physical();
    QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return {static_cast<int>(physical.right / ratio), static_cast<int>(physical.bottom / ratio)};
}
