#include "window/tile_clearance.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "window/clear_place.h"
#include "window/custom_window.h"

namespace {

// Between the tile and a window moved aside.
constexpr int kGap = 8;
// A title bar and borders around a window the window manager has not framed
// yet (its frame is known only once it is shown).
constexpr QMargins kUnframed(4, 30, 4, 4);

Rect to_rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

bool stays_on_top(const QWidget* w) { return w->windowFlags() & Qt::WindowStaysOnTopHint; }

// The window with its frame.
QRect outer(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    if (frame != w->geometry() || (w->windowFlags() & Qt::FramelessWindowHint)) return frame;
    return w->geometry().marginsAdded(kUnframed);
}

class TileClearance : public QObject {
public:
    TileClearance() : QObject(qApp) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { follow_focus(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::Resize) return false;
        auto* window = qobject_cast<CustomWindow*>(watched);
        if (!window || !window->isWindow()) return false;
        if (event->type() == QEvent::Show) {
            if (stays_on_top(window)) {
                // Its first size comes with its first drawing.
                first_size_ = window;
                move_others_aside(window);
            } else {
                move_aside(window);
            }
        } else if (window == first_size_ && window->isVisible()) {
            first_size_ = nullptr;
            move_others_aside(window);
        }
        return false;
    }

private:
    static QList<CustomWindow*> shown_windows() {
        QList<CustomWindow*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* c = qobject_cast<CustomWindow*>(w); c && c->isVisible()) windows << c;
        }
        return windows;
    }

    // `window` beside each tile that would lie over it, where its screen has room.
    static void move_aside(CustomWindow* window) {
        for (CustomWindow* tile : shown_windows()) {
            if (tile == window || !stays_on_top(tile)) continue;
            QScreen* screen = window->screen();
            if (!screen) continue;
            const QRect frame = outer(window);
            const auto place =
                place_clear_of(to_rect(frame), to_rect(outer(tile)), to_rect(screen->availableGeometry()), kGap);
            if (place) window->setGeometry(window->geometry().translated(place->x - frame.x(), place->y - frame.y()));
        }
    }

    static void move_others_aside(CustomWindow* tile) {
        for (CustomWindow* window : shown_windows()) {
            if (window != tile && !stays_on_top(window)) move_aside(window);
        }
    }

    // The focused dialog above the tile while they overlap; the tile on top
    // again otherwise. Only the native window's flags change: the tile's own
    // setting (its widget's flags) stays as the user set it.
    void follow_focus() {
        CustomWindow* focused = nullptr;
        if (QWindow* focus = QGuiApplication::focusWindow()) {
            for (CustomWindow* w : shown_windows()) {
                if (w->windowHandle() == focus) focused = w;
            }
        }
        const bool dialog = focused && !stays_on_top(focused) && !focused->inherits("MainWindow");
        for (CustomWindow* tile : shown_windows()) {
            QWindow* native = tile->windowHandle();
            if (!stays_on_top(tile) || !native) continue;
            const bool lower = dialog && outer(focused).intersects(outer(tile));
            const Qt::WindowFlags want = lower ? tile->windowFlags() & ~Qt::WindowStaysOnTopHint : tile->windowFlags();
            if (native->flags() == want) continue;
            native->setFlags(want);
            if (lower) focused->raise();
        }
    }

    QPointer<CustomWindow> first_size_;
};

}  // namespace

void keep_windows_clear_of_tile() {
    static TileClearance* clearance = nullptr;
    if (clearance || !qApp) return;
    clearance = new TileClearance;
    qApp->installEventFilter(clearance);
}
