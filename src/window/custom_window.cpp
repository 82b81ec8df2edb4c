#include "window/custom_window.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QMargins>
#include <QMouseEvent>
#include <QRect>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "common/icon_file.h"
#include "common/program_dir.h"
#include "window/accessible_role.h"
#include "window/snap.h"
#include "window/tile_clearance.h"
#include "window/work_area.h"

void apply_geometry(QWidget* window, double width, double height, double x, double y) {
    // std::trunc goes toward zero: 10.7 -> 10, -0.5 -> 0, -1.5 -> -1. A value
    // beyond what a window can take (a damaged store) is held at the limit.
    const auto to_int = [](double v) {
        // NaN would pass through the clamp unchanged, and converting it to int is undefined, so it
        // becomes 0 first.
        if (std::isnan(v)) return 0;
        return static_cast<int>(std::clamp(std::trunc(v), -1e6, 1e6));
    };
    // The order changes here: setGeometry wants the place before the size.
    window->setGeometry(to_int(x), to_int(y), to_int(width), to_int(height));
}

CustomWindow::CustomWindow(const WindowOptions& options) : QWidget(nullptr) {
    // A frame to screen readers, unless the window says it is something else.
    set_accessible_role(this, QAccessible::Window);
    const int overrideredirect = options.overrideredirect.value_or(0);
    width_ = options.width.value_or(300);
    height_ = options.height.value_or(300);
    title = options.title.value_or(QStringLiteral("无标题"));
    const QString position = options.position.value_or(QStringLiteral("center"));
    icon_path = options.icon ? *options.icon : QString::fromStdString(program_file("favicon.ico"));
    // Only the tile may stay above other programs' windows, and it asks.
    const int topmost = options.topmost.value_or(0);
    const double alpha = options.alpha.value_or(1.0);
    pre_window = options.pre_window;
    const std::array<double, 4> geometry = options.geometry.value_or(std::array<double, 4>{300, 300, 300, 300});
    const int auto_margin_flag = options.auto_margin.value_or(0);
    offset = options.offset.value_or(0);
    auto_margin = auto_margin_flag != 0;

    setWindowTitle(title);
    // Qt does not fail on an icon file it cannot read; the window simply
    // goes without an icon.
    if (QFile::exists(icon_path)) setWindowIcon(icon_from_file(icon_path));
    setWindowOpacity(alpha);
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost != 0);
    if (overrideredirect != 0) setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool);

    measure_work_area({0, 0});
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        win_width = screen->size().width();
        win_height = screen->size().height();
    }

    if (position == QLatin1String("custom")) {
        width_ = static_cast<int>(geometry[0]);
        height_ = static_cast<int>(geometry[1]);
    }
    set_position(position, pre_window, geometry);
    set_auto_margin(auto_margin_flag);
    keep_windows_clear_of_tile();
}

CustomWindow::~CustomWindow() = default;

QRect fit_in_work_area(const QRect& client, const QMargins& frame, const QRect& area) {
    const int width = std::max(1, std::min(client.width(), area.width() - frame.left() - frame.right()));
    const int height = std::max(1, std::min(client.height(), area.height() - frame.top() - frame.bottom()));
    // Pushed in from the right and bottom first, so that where it cannot fit
    // the title bar stays on the screen.
    int x = std::min(client.x(), area.x() + area.width() - frame.right() - width);
    int y = std::min(client.y(), area.y() + area.height() - frame.bottom() - height);
    x = std::max(x, area.x() + frame.left());
    y = std::max(y, area.y() + frame.top());
    return {x, y, width, height};
}

void CustomWindow::fit_screen() {
    QScreen* screen = this->screen();
    if (!screen) return;
    // Before the window manager has framed the window its frame is not known:
    // room for a title bar is kept, two lines of the window's font. The line
    // is worked out from the font's size: asking the font's metrics would load
    // the font database (fontconfig reading its files, 5-10 ms) before the
    // window is even shown.
    QMargins frame(frameGeometry().left() - geometry().left(), frameGeometry().top() - geometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull()) {
        const QFont& f = font();
        const double pixels = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * logicalDpiY() / 72.0;
        const int line = static_cast<int>(std::ceil(1.2 * std::max(pixels, 1.0)));
        frame = QMargins(4, 2 * line + 4, 4, 4);
    }
    const QRect place = fit_in_work_area(geometry(), frame, screen->availableGeometry());
    if (place != geometry()) setGeometry(place);
}

void CustomWindow::measure_work_area(QPoint pointer) {
    const auto monitor = monitor_work_area({pointer.x(), pointer.y()});
    if (!monitor) return;
    const SnapBounds bounds = snap_bounds(*monitor);
    work_left = bounds.left;
    work_top = bounds.top;
    work_width = bounds.right;
    work_height = bounds.bottom;
}

void CustomWindow::set_position(const QString& position, CustomWindow* previous,
                                std::optional<std::array<double, 4>> geometry) {
    if (position == QLatin1String("center")) {
        // On a 1920 by 1080 screen a 300 by 300 window lands at (810, 390).
        const double x = (win_width - width_) / 2.0;
        const double y = (win_height - height_) / 2.0;
        apply_geometry(this, width_, height_, x, y);
    } else if (position == QLatin1String("follow")) {
        if (!previous) return;
        // The width is taken over from the previous window while the height stays this window's
        // own. A previous window at y 100 with height 300 puts this one at y 440, left edges
        // aligned.
        width_ = previous->width_;
        const QRect g = previous->geometry();
        apply_geometry(this, width_, height_, g.x(), g.y() + g.height() + 40);
    } else if (position == QLatin1String("custom")) {
        const auto g = geometry.value_or(std::array<double, 4>{300, 300, 300, 300});
        apply_geometry(this, g[0], g[1], g[2], g[3]);
    }
    // Any other value: the toolkit's defaults apply.
}

void CustomWindow::modify_offset(int new_offset) { offset = new_offset; }

// Changes only what the next release passes on; the event filter stays as set_auto_margin left it.
void CustomWindow::modify_auto_margin(int flag) { auto_margin = flag != 0; }

void CustomWindow::set_auto_margin(int flag) {
    // Forgets the last press, whichever way the flag goes.
    root_x = root_y = abs_x = abs_y = 0;
    if (flag == 1) {
        if (!window_bindings_) installEventFilter(this);
        window_bindings_ = true;
    } else {
        // Qt ignores the removal of a filter that was not installed, so this needs no check.
        removeEventFilter(this);
        window_bindings_ = false;
    }
}

bool CustomWindow::has_window_bindings() const { return window_bindings_; }

void CustomWindow::drag_press(QPoint global) {
    root_x = global.x();
    root_y = global.y();
    const QRect g = geometry();
    abs_x = g.x();
    abs_y = g.y();
    // The size is read again at each press, so a drag keeps a size the window was given since the
    // last one.
    width_ = g.width();
    height_ = g.height();
}

void CustomWindow::drag_move(QPoint global) {
    // Travel is counted from the press, not from the previous move, so skipped events and rounding
    // do not add up. Pressed at (500, 400) with the window at (100, 100), a pointer at (530, 390)
    // gives (130, 90).
    const int dx = global.x() - root_x;
    const int dy = global.y() - root_y;
    apply_geometry(this, width_, height_, abs_x + dx, abs_y + dy);
}

void CustomWindow::drag_release(QPoint global) {
    // Measured now, where the pointer is: monitors come and go, and the
    // window may have been carried to another one.
    measure_work_area(global);
    const Point place = release_position({abs_x, abs_y}, {global.x() - root_x, global.y() - root_y}, width_, height_,
                                         {work_left, work_top, work_width, work_height}, offset, auto_margin);
    // Saved before the window moves; a failed save does not stop the move.
    try {
        save_place(width_, height_, place.x, place.y);
    } catch (const std::exception&) {
        tell_place_saved(std::current_exception());
    }
    apply_geometry(this, width_, height_, place.x, place.y);
}

void CustomWindow::save_place(int, int, int, int) { throw std::runtime_error("this window keeps no place of its own"); }

void CustomWindow::tell_place_saved(std::exception_ptr error) {
    if (!error) {
        std::cout << "写入数据库成功" << std::endl;
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::cout << "写入数据库失败" << '\n' << e.what() << std::endl;
    }
}

bool CustomWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && window_bindings_) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() == Qt::LeftButton) drag_press(e->globalPosition().toPoint());
                break;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                // A move event carries no causing button, so the held buttons are tested here,
                // while press and release test the one that changed.
                if (e->buttons() & Qt::LeftButton) drag_move(e->globalPosition().toPoint());
                break;
            }
            case QEvent::MouseButtonRelease: {
                auto* e = static_cast<QMouseEvent*>(event);
                // The drag handlers are virtual, so a subclass's override receives these events
                // too.
                if (e->button() == Qt::LeftButton) drag_release(e->globalPosition().toPoint());
                break;
            }
            default:
                break;
        }
    }
    // The base filter returns false, so the event still goes on to the widget's ordinary handling.
    return QWidget::eventFilter(watched, event);
}
