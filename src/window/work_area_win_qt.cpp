#include <QGuiApplication>

#include "window/work_area.h"
#include "window/work_area_qt.h"

// Windows answers in physical pixels, Qt places windows in device-independent
// ones, and with mixed scaling every monitor has its own factor: the pointer
// goes to Windows scaled by the screen it is on, and the answer comes back
// scaled by the screen that Windows picked.
std::optional<MonitorArea> monitor_work_area(Point pointer) {
    const QScreen* screen = screen_for(pointer);
    if (!screen) return std::nullopt;
    const QPoint origin = screen->geometry().topLeft();
    const auto native = monitor_at_physical(to_physical(pointer, {origin.x(), origin.y()}, screen->devicePixelRatio()));
    if (!native) return area_of(*screen);
    // Qt keeps a screen's top-left corner in physical pixels: that is how the
    // monitor Windows found is matched to its screen.
    const QScreen* owner = screen;
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s->geometry().topLeft() == QPoint(native->monitor.left, native->monitor.top)) owner = s;
    }
    return to_device_independent(*native, owner->devicePixelRatio());
}
