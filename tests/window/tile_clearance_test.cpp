// Tessly's windows and its always-on-top tile: a window opens beside the tile
// where the screen has room, and a focused dialog that the tile overlaps is
// never under it.
#include "window/tile_clearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

#include "common/program_dir.h"
#include "support/temp_dir.h"
#include "window/custom_window.h"

namespace {

// The offscreen screen: 800 x 600, no frames.
class TileClearanceTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { set_program_dir(dir.str()); }

    // Covers x 250 to 550 and y 260 to 344, across the middle of the 800 x 600 screen, so a dialog
    // left at its centred place would meet it.
    static std::unique_ptr<CustomWindow> tile() {
        WindowOptions options;
        options.title = QStringLiteral("TesslyTile");
        options.topmost = 1;
        options.overrideredirect = 1;
        options.position = QStringLiteral("custom");
        options.geometry = std::array<double, 4>{300, 84, 250, 260};
        auto w = std::make_unique<CustomWindow>(options);
        w->show();
        return w;
    }
    // No position is given, so the window starts from the centred default; it is already shown
    // when the caller gets it.
    static std::unique_ptr<CustomWindow> dialog(int width, int height) {
        WindowOptions options;
        options.width = width;
        options.height = height;
        auto w = std::make_unique<CustomWindow>(options);
        w->show();
        return w;
    }
    // Reads the flag from the native window, not from the widget's windowFlags(): the two may
    // differ, and the focus test checks both.
    static bool native_on_top(CustomWindow& w) { return w.windowHandle()->flags() & Qt::WindowStaysOnTopHint; }
};

TEST_F(TileClearanceTest, AWindowOpensBesideTheTileWhereTheScreenHasRoom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto t = tile();
    struct Case {
        const char* what;
        int width, height;
        bool moved;
    };
    // Right of the tile 250 px are free, enough for the 200 wide dialog. A width of 700 fits on
    // neither side, but 150 high fits in the 256 px below; 500 high fits neither there nor in the
    // 260 above.
    const Case cases[] = {
        {"a small dialog centred over the tile", 200, 150, true},
        {"one nearly as wide as the screen, short enough to go below or above", 700, 150, true},
        {"one the screen has no room for beside the tile", 700, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Destroyed at the end of each round, so one case's dialog is gone before the next one
        // opens.
        auto d = dialog(c.width, c.height);
        const QRect centred(QPoint((screen.width() - c.width) / 2, (screen.height() - c.height) / 2),
                            QSize(c.width, c.height));
        if (c.moved) {
            EXPECT_FALSE(d->frameGeometry().intersects(t->frameGeometry()));
            EXPECT_TRUE(screen.contains(d->frameGeometry()));
        } else {
            EXPECT_EQ(d->geometry(), centred);
        }
        EXPECT_EQ(d->size(), QSize(c.width, c.height));
    }
}

TEST_F(TileClearanceTest, TheTileAppearingMovesAShownWindowAside) {
    auto d = dialog(200, 150);
    // The reverse order of the test above: the dialog is already shown and centred, so it has to
    // be moved by the tile's arrival, not by its own opening.
    auto t = tile();
    EXPECT_FALSE(d->frameGeometry().intersects(t->frameGeometry()));
    // It grows with its first drawing (its first size): the window moves again.
    d->setGeometry(260, 250, 200, 150);
    // The dialog was just put back at (260, 250), inside the tile's x range and reaching down to y
    // 400, so it meets the tile again and the next check needs a new move.
    t->resize(300, 200);
    EXPECT_FALSE(d->frameGeometry().intersects(t->frameGeometry()));
    // Later sizes (the card sliders) leave the windows where they are.
    const QRect before = d->geometry();
    d->setGeometry(260, 250, 200, 150);
    t->resize(300, 220);
    EXPECT_EQ(d->geometry(), QRect(260, 250, 200, 150)) << "was at " << before.x() << "," << before.y();
}

TEST_F(TileClearanceTest, AFocusedDialogUnderTheTileIsAboveItUntilTheFocusLeaves) {
    auto t = tile();
    auto big = dialog(700, 500);  // no room beside the tile: it stays over it
    auto apart = dialog(100, 60);
    // Starts 100 px right of the tile's right edge and ends at y 80, well above its top at 260.
    apart->setGeometry(650, 20, 100, 60);
    ASSERT_TRUE(big->frameGeometry().intersects(t->frameGeometry()));
    ASSERT_FALSE(apart->frameGeometry().intersects(t->frameGeometry()));

    struct Step {
        const char* what;
        CustomWindow* focus;
        bool tile_on_top;
    };
    // Each step expects the opposite of the one before, so a flag that stays as it was fails. The
    // pointers are borrowed, and the one to big is not to be used after its reset below.
    const Step steps[] = {
        {"the dialog under the tile", big.get(), false},
        {"a dialog apart from it", apart.get(), true},
        {"back to the dialog under it", big.get(), false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.focus->activateWindow();
        // Activation may arrive later through the event loop, so the flags are read only once the
        // window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(s.focus));
        EXPECT_EQ(native_on_top(*t), s.tile_on_top);
        EXPECT_TRUE(t->windowFlags() & Qt::WindowStaysOnTopHint) << "the tile's own setting stays";
    }
    // The dialog closed: the tile on top again.
    big.reset();
    // The last step left the tile lowered for big, so the flag has to come back now that big is
    // gone and a dialog apart from the tile takes the focus.
    apart->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(apart.get()));
    EXPECT_TRUE(native_on_top(*t));
}

}  // namespace
