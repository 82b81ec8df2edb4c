#include <QGuiApplication>
#include <QScreen>

#include "window/work_area.h"

WorkArea primary_work_area() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect r = screen->availableGeometry();
    return {r.x() + r.width(), r.y() + r.height()};
}
