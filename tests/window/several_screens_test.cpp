// The window base on three screens: the offscreen platform laid out as a
// primary, a smaller one to its right and a larger one above and to the left
// of it, at negative coordinates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/program_dir.h"
#include "support/temp_dir.h"
#include "window/custom_window.h"

namespace {

// Which screen the platform makes the primary follows their names, not their
// order here (named "above-left" and "primary", the first became it): the
// first test checks the outcome.
const char* const kLayout = R"({"screens": [
    {"name": "1-primary", "x": 0, "y": 0, "width": 1280, "height": 800},
    {"name": "2-right", "x": 1280, "y": 0, "width": 1024, "height": 768},
    {"name": "3-above-left", "x": -1920, "y": -300, "width": 1920, "height": 1080}]})";

TEST(SeveralScreens, TheLayoutIsInPlace) {
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 800));
}

TEST(SeveralScreens, AReleaseSnapsOnTheScreenUnderThePointerMeasuredThen) {
    TempDir dir;
    set_program_dir(dir.str());
    WindowOptions o;
    o.overrideredirect = 1;
    o.position = QStringLiteral("custom");
    o.geometry = std::array<double, 4>{300, 84, 20, 20};
    o.auto_margin = 1;
    o.offset = 3;
    CustomWindow w(o);
    // At construction: the monitor at (0, 0).
    EXPECT_EQ(w.work_left, 0);
    EXPECT_EQ(w.work_top, 0);
    EXPECT_EQ(w.work_width, 1280);
    EXPECT_EQ(w.work_height, 800);

    struct Case {
        const char* what;
        QPoint pointer;  // at release, holding the window 150, 42 from its corner
        QPoint want;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {"onto the right screen, across its right edge", {2250, 300}, {2304 - 300 - 3, 258}, 1280, 0, 2304, 768},
        {"onto the screen above and left, across its left and top edges",
         {-1850, -320},
         {-1920 + 3, -300 + 3},
         -1920,
         -300,
         0,
         780},
        {"back on the primary, across its right edge", {1250, 300}, {1280 - 300 - 3, 258}, 0, 0, 1280, 800},
        {"below the right screen, on none: the nearest, across its bottom",
         {2000, 790},
         {1850, 768 - 84 - 3},
         1280,
         0,
         2304,
         768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.drag_press(w.pos() + QPoint(150, 42));
        testing::internal::CaptureStdout();
        w.drag_release(c.pointer);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.pos(), c.want);
        EXPECT_EQ(w.work_left, c.left);
        EXPECT_EQ(w.work_top, c.top);
        EXPECT_EQ(w.work_width, c.right);
        EXPECT_EQ(w.work_height, c.bottom);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The screens come from a configuration file of the offscreen platform.
    const auto config =
        std::filesystem::temp_directory_path() / ("tessly-screens-" + std::to_string(getpid()) + ".json");
    std::ofstream(config) << kLayout;
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        auto dir = std::filesystem::temp_directory_path() / ("tessly-runtime-" + std::to_string(getuid()));
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    int code = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    std::filesystem::remove(config);
    return code;
}
