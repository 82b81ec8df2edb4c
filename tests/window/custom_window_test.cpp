/*
 * Builds CustomWindow objects from different WindowOptions and reads back their title, flags,
 * opacity and geometry, then drives a drag with synthetic mouse events. The fixture points the
 * program directory at a temporary one before a window is built. Expected places come from the
 * primary screen's size or from numbers given in the options. The drag test is one sequence:
 * press, move and release, then the bindings are removed and a further press and move must change
 * nothing.
 */
#include "window/custom_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "common/log.h"
#include "common/program_dir.h"
#include "store/key_value_store.h"
#include "support/temp_dir.h"

namespace {

class CustomWindowTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the directory starts fresh; the default icon
    // path is expected inside it.
    TempDir dir;
    void SetUp() override { set_program_dir(dir.str()); }
    static QSize screen() { return QGuiApplication::primaryScreen()->size(); }
};

// The local position is worked out from where the window is at the time of sending, so it stays
// right after an earlier event moved it. sendEvent returns once the event is handled, so callers
// can check the result at once.
void send(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(CustomWindowTest, NoOptionsGiveTheDefaults) {
    CustomWindow w;
    EXPECT_EQ(w.windowTitle(), "无标题");
    EXPECT_EQ(w.size(), QSize(300, 300));
    EXPECT_EQ(w.pos(), QPoint((screen().width() - 300) / 2, (screen().height() - 300) / 2));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "only a window that asks stays on top";
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(w.windowOpacity(), 1.0);
    EXPECT_FALSE(w.has_window_bindings());
    EXPECT_EQ(w.icon_path.toStdString(), join_path(dir.str(), "favicon.ico"));
    EXPECT_TRUE(w.windowIcon().isNull()) << "a missing icon file leaves the window without one";
}

TEST_F(CustomWindowTest, PresentOptionsAreUsedWhateverTheirValue) {
    WindowOptions o;
    // A null string still counts as a title given: the window ends up with an empty one, not the
    // default.
    o.title = QString();
    o.topmost = 1;
    o.overrideredirect = 1;
    o.alpha = 0.5;
    o.width = 0;
    o.position = QStringLiteral("nowhere");
    CustomWindow w(o);
    EXPECT_EQ(w.windowTitle(), "");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool)) << "no taskbar button";
    EXPECT_NEAR(w.windowOpacity(), 0.5, 0.01);  // kept as 8 bits
    EXPECT_EQ(w.width_, 0);
}

TEST_F(CustomWindowTest, PlacementTruncatesTowardZero) {
    struct Case {
        const char* what;
        int width;
        int want_x;
    };
    // Centring gives (screen width - window width) / 2 cut toward zero: sw - 101 leaves 50.5, so
    // 50, and sw + 3 leaves -1.5, so -1 where rounding down would give -2.
    const int sw = screen().width();
    const Case cases[] = {
        {"even margin", sw - 100, 50},
        {"half a pixel left over", sw - 101, 50},
        {"one wider: -0.5 gives 0", sw + 1, 0},
        {"three wider: -1.5 gives -1", sw + 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowOptions o;
        o.width = c.width;
        CustomWindow w(o);
        EXPECT_EQ(w.x(), c.want_x);
    }

    QWidget plain;
    // The order is width, height, x, y, as in WindowOptions::geometry, while QRect takes x and y
    // first.
    apply_geometry(&plain, 10.7, 20.2, -1.5, -0.5);
    EXPECT_EQ(plain.geometry(), QRect(-1, 0, 10, 20));
}

TEST_F(CustomWindowTest, FollowAndCustomPlacements) {
    WindowOptions first;
    first.position = QStringLiteral("custom");
    first.geometry = std::array<double, 4>{250, 200, 100, 50};
    CustomWindow pre(first);
    EXPECT_EQ(pre.geometry(), QRect(100, 50, 250, 200));
    EXPECT_EQ(pre.width_, 250);

    WindowOptions second;
    second.position = QStringLiteral("follow");
    second.pre_window = &pre;
    second.height = 120;
    CustomWindow follower(second);
    // The follower takes x and width from pre and sits 40 below its bottom edge, at y 290; only
    // the height of 120 is its own.
    EXPECT_EQ(follower.geometry(), QRect(100, 50 + 200 + 40, 250, 120));
    EXPECT_EQ(follower.pre_window, &pre);
}

TEST_F(CustomWindowTest, WindowBindingsDragAndReportAFailedSave) {
    WindowOptions o;
    o.position = QStringLiteral("custom");
    o.geometry = std::array<double, 4>{200, 100, 40, 40};
    o.auto_margin = 1;
    o.offset = 3;
    CustomWindow w(o);
    ASSERT_TRUE(w.has_window_bindings());

    const QPoint from(50, 50);
    testing::internal::CaptureStdout();
    // The press at (50, 50) holds the window 10, 10 from its corner at (40, 40), so the pointer at
    // (-50, 60) puts the corner at (-60, 50).
    send(&w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(&w, QEvent::MouseMove, from + QPoint(-100, 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.pos(), QPoint(-60, 50)) << "no snapping during motion";
    send(&w, QEvent::MouseButtonRelease, from + QPoint(-100, 10), Qt::LeftButton, Qt::NoButton);
    const std::string out = testing::internal::GetCapturedStdout();
    // The base keeps no place: the failure line, the error, and the move anyway.
    EXPECT_EQ(out.rfind("写入数据库失败\n", 0), 0u) << out;
    EXPECT_GT(out.size(), std::string("写入数据库失败\n").size());
    // At release x = -60 lies left of the screen's edge at 0 and becomes the offset, 3; y = 50
    // crosses no bound and stays.
    EXPECT_EQ(w.pos(), QPoint(3, 50));

    // modify_auto_margin leaves the bindings alone; set_auto_margin with
    // anything but 1 removes them and resets the anchors.
    w.modify_auto_margin(0);
    EXPECT_TRUE(w.has_window_bindings());
    w.set_auto_margin(2);
    EXPECT_FALSE(w.has_window_bindings());
    EXPECT_EQ(w.root_x + w.root_y + w.abs_x + w.abs_y, 0);
    send(&w, QEvent::MouseButtonPress, QPoint(10, 60), Qt::LeftButton, Qt::LeftButton);
    send(&w, QEvent::MouseMove, QPoint(300, 300), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.pos(), QPoint(3, 50)) << "without bindings the window does not move";
}

}  // namespace
