#include "window/work_area.h"
#include "window/work_area_qt.h"

// The toolkit's screens are already in the pixels windows are placed in.
std::optional<MonitorArea> monitor_work_area(Point pointer) {
    const QScreen* screen = screen_for(pointer);
    if (!screen) return std::nullopt;
    return area_of(*screen);
}
