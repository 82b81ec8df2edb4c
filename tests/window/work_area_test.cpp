/*
 * Checks the coordinate arithmetic between physical pixels and scaled units, the choice of a
 * screen for a point, and the bounds a window is snapped against. Everything runs on literal
 * numbers, so no display is needed. The two conversions mirror each other: both keep a monitor's
 * top left corner fixed and scale only the distance from it.
 */
#include "window/work_area.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SnapBounds, ThePrimaryKeepsZeroOnTheNearSides) {
    EXPECT_EQ(snap_bounds({0, 0, 1920, 1040, true}), (SnapBounds{0, 0, 1920, 1040}));
    // Should a primary ever not start at the origin, the rule still says 0.
    EXPECT_EQ(snap_bounds({100, 50, 1920, 1040, true}), (SnapBounds{0, 0, 1920, 1040}));
    // Other monitors keep their own corner, negative values included.
    EXPECT_EQ(snap_bounds({1920, 0, 3200, 994, false}), (SnapBounds{1920, 0, 3200, 994}));
    EXPECT_EQ(snap_bounds({-1440, -200, 0, 700, false}), (SnapBounds{-1440, -200, 0, 700}));
}

// An edge becomes corner + (edge - corner) / scale. For the second monitor at 150 %, the right
// edge is 1920 + (4800 - 1920) / 1.5 = 3840. The near corner comes from the monitor, not the work
// area: with a taskbar on the left the work area starts at 60, yet x stays 0. Rounding goes to the
// nearest: 1366 / 1.25 = 1092.8 gives 1093, and 728 / 1.25 = 582.4 gives 582.
TEST(ToDeviceIndependent, ScalesEachMonitorByItsOwnFactorFromItsOwnCorner) {
    struct Case {
        const char* what;
        NativeMonitor native;
        double scale;
        MonitorArea want;
    };
    const Case cases[] = {
        {"primary at 100 %", {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}, 1.0, {0, 0, 1920, 1040, true}},
        {"primary at 150 %", {{0, 0, 2880, 1620}, {0, 0, 2880, 1560}, true}, 1.5, {0, 0, 1920, 1040, true}},
        {"primary at 125 %, taskbar at the left",
         {{0, 0, 2560, 1440}, {60, 0, 2560, 1440}, true},
         1.25,
         {0, 0, 2048, 1152, true}},
        {"second at 100 % right of a 150 % primary",
         {{2880, 0, 4800, 1080}, {2880, 0, 4800, 1040}, false},
         1.0,
         {2880, 0, 4800, 1040, false}},
        {"second at 150 % right of a 100 % primary",
         {{1920, 0, 4800, 1620}, {1920, 0, 4800, 1560}, false},
         1.5,
         {1920, 0, 1920 + 1920, 1040, false}},
        {"left of the primary at negative x, 125 %",
         {{-2400, 0, 0, 1350}, {-2400, 0, 0, 1310}, false},
         1.25,
         {-2400, 0, -2400 + 1920, 1048, false}},
        {"above the primary, 200 %, panel at its top",
         {{0, -2160, 3840, 0}, {0, -2100, 3840, 0}, false},
         2.0,
         {0, -2160, 1920, -2160 + 30 + 1050, false}},
        {"fractions round like the toolkit's, not truncate",
         {{0, 0, 1366, 768}, {0, 0, 1366, 728}, true},
         1.25,
         {0, 0, 1093, 582, true}},
        {"no scale reported: taken as 100 %",
         {{1920, 0, 3200, 1024}, {1920, 0, 3200, 994}, false},
         0.0,
         {1920, 0, 3200, 994, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_device_independent(c.native, c.scale), c.want);
    }
}

// The reverse direction, corner + (point - corner) * scale: 1920 + (2000 - 1920) * 1.5 = 2040.
// Scaling the whole coordinate would give 3000 instead.
TEST(ToPhysical, ScalesThePointerFromItsMonitorsCorner) {
    struct Case {
        const char* what;
        Point point, origin;
        double scale;
        Point want;
    };
    const Case cases[] = {
        {"100 %: unchanged", {2500, 300}, {1920, 0}, 1.0, {2500, 300}},
        {"150 % second monitor", {2000, 100}, {1920, 0}, 1.5, {2040, 150}},
        {"150 % primary", {100, 100}, {0, 0}, 1.5, {150, 150}},
        {"125 % at negative x", {-2000, 100}, {-2400, 0}, 1.25, {-1900, 125}},
        {"200 % above", {10, -2100}, {0, -2160}, 2.0, {20, -2040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_physical(c.point, c.origin, c.scale), c.want);
    }
}

TEST(ScreenIndexFor, TheScreenUnderThePointOrTheNearest) {
    // Each entry is x, y, width, height, and the far edge is exclusive, so x 1920 already belongs
    // to the second screen.
    const std::vector<Rect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {-1440, 0, 1440, 900}};
    struct Case {
        const char* what;
        Point point;
        int want;
    };
    const Case cases[] = {
        {"on the first", {100, 100}, 0},
        {"last pixel of the first", {1919, 1079}, 0},
        {"first pixel of the second", {1920, 0}, 1},
        {"at negative x", {-1, 899}, 2},
        {"below the second, nearer to it than to the first", {2500, 1070}, 1},
        {"below the one on the left: the nearest is the first", {-1, 1000}, 0},
        {"far above the second", {2500, -5000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(screen_index_for(c.point, screens), c.want);
    }
    // With an empty list the result is -1, so a caller has to rule that out before using it as an
    // index.
    EXPECT_EQ(screen_index_for({0, 0}, {}), -1) << "no screen";
    // The empty rectangle is closer to the point but is passed over; the answer still counts it,
    // giving the position in the full list.
    EXPECT_EQ(screen_index_for({5, 5}, {{0, 0, 0, 0}, {100, 100, 10, 10}}), 1) << "an empty screen is none";
}

}  // namespace
