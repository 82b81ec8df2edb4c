/*
 * Picks the toolkit screen for a point and reduces a screen to its near edges and work-area far
 * edges.
 */
#include "window/work_area_qt.h"

#include <QGuiApplication>

QScreen* screen_for(Point point) {
    if (QScreen* screen = QGuiApplication::screenAt(QPoint(point.x, point.y))) return screen;
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<Rect> rects;
    for (const QScreen* screen : screens) {
        const QRect g = screen->geometry();
        rects.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    const int i = screen_index_for(point, rects);
    // rects was filled in the order of screens, so the index fits both.
    return i < 0 ? nullptr : screens.at(i);
}

MonitorArea area_of(const QScreen& screen) {
    const QRect g = screen.geometry();
    const QRect a = screen.availableGeometry();
    // QRect::right() would be one pixel short.
    return {g.x(), g.y(), a.x() + a.width(), a.y() + a.height(), &screen == QGuiApplication::primaryScreen()};
}
