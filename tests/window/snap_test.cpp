#include "window/snap.h"

#include <gtest/gtest.h>

#include <vector>

#include "window/work_area.h"

namespace {

TEST(SnapAxis, KeepsAWindowInsideTheWorkArea) {
    struct Case {
        const char* what;
        int pos, size, near_bound, far_bound, offset, want;
    };
    const Case cases[] = {
        {"right edge 10 px beyond, offset 3", 1630, 300, 0, 1920, 3, 1920 - 300 - 3},
        {"left of 0, offset 3", -5, 300, 0, 1920, 3, 3},
        {"right edge beyond, offset 0 ends flush", 1700, 300, 0, 1920, 0, 1620},
        {"left of 0, offset 0 ends flush", -40, 300, 0, 1920, 0, 0},
        {"right edge exactly on the bound stays", 1620, 300, 0, 1920, 3, 1620},
        {"left edge exactly on 0 stays", 0, 300, 0, 1920, 3, 0},
        {"inside stays, offset plays no part", 500, 300, 0, 1920, 19, 500},
        {"wider than the area and crossing both: right rule, negative", -10, 2000, 0, 1920, 3, 1920 - 2000 - 3},
        {"wider, right edge within, left of 0: offset", -100, 2000, 0, 1920, 3, 3},
        {"near bound elsewhere: crossing it", 1900, 300, 1920, 3200, 3, 1923},
        {"near bound elsewhere: exactly on it stays", 1920, 300, 1920, 3200, 3, 1920},
        {"negative near bound: crossing it", -1500, 300, -1440, 0, 3, -1437},
        {"negative near bound: far bound 0 crossed", -200, 300, -1440, 0, 3, -303},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(snap_axis(c.pos, c.size, c.near_bound, c.far_bound, c.offset), c.want);
    }
}

TEST(ReleasePosition, SnapsEachAxisOnlyWithAutoMargin) {
    // Pressed at (1500, 900) and dragged by (+200, -1000): beyond the right
    // bound and above the top.
    const Point abs{1500, 900}, delta{200, -1000};
    const SnapBounds primary{0, 0, 1920, 1040};
    EXPECT_EQ(release_position(abs, delta, 300, 84, primary, 3, true), (Point{1617, 3}));
    EXPECT_EQ(release_position(abs, delta, 300, 84, primary, 3, false), (Point{1700, -100}));
    // Bottom: the work area's bottom, not the screen's.
    EXPECT_EQ(release_position({100, 1000}, {0, 10}, 300, 84, primary, 0, true), (Point{100, 956}));
    // Near bounds of another monitor, both axes at once.
    EXPECT_EQ(release_position({2000, 100}, {-100, -200}, 300, 84, {1920, 0, 3200, 994}, 3, true), (Point{1923, 3}));
}

// A monitor as a desktop lays it out: the whole screen and where its work
// area ends on the right and at the bottom.
struct Monitor {
    Rect screen;
    int work_right, work_bottom;
    bool primary;
    MonitorArea area() const { return {screen.x, screen.y, work_right, work_bottom, primary}; }
};

// Where a 300 x 84 window (unless told) lands when the pointer, holding it
// at `grab` from its corner, is released at `pointer`: snapped against the
// monitor under the pointer, or the nearest one.
Point drop(const std::vector<Monitor>& layout, Point pointer, Point grab, int width = 300, int offset = 3) {
    std::vector<Rect> screens;
    for (const Monitor& m : layout) screens.push_back(m.screen);
    const int i = screen_index_for(pointer, screens);
    const SnapBounds bounds = snap_bounds(layout.at(static_cast<std::size_t>(i)).area());
    return release_position({0, 0}, {pointer.x - grab.x, pointer.y - grab.y}, width, 84, bounds, offset, true);
}

TEST(SnapOnSeveralMonitors, KeepsTheWindowInsideTheMonitorUnderThePointer) {
    // The primary has its taskbar at the bottom; the one to its right is
    // smaller with a panel at its bottom; the one on the left sits at negative
    // x with its taskbar at the bottom; the one above is narrower.
    const Monitor primary{{0, 0, 1920, 1080}, 1920, 1040, true};
    const Monitor right{{1920, 0, 1280, 1024}, 3200, 994, false};
    const Monitor left{{-1440, 0, 1440, 900}, 0, 852, false};
    const Monitor above{{0, -768, 1024, 768}, 1024, 0, false};
    const std::vector<Monitor> side_by_side{primary, right};
    const std::vector<Monitor> three_in_a_row{left, primary, right};
    const std::vector<Monitor> stacked{primary, above};
    const Point grab{150, 42};

    struct Case {
        const char* what;
        const std::vector<Monitor>& layout;
        Point pointer;
        int width;
        Point want;
    };
    const Case cases[] = {
        {"onto the second monitor, inside: stays", side_by_side, {2500, 300}, 300, {2350, 258}},
        {"across the second's right edge", side_by_side, {3150, 300}, 300, {3200 - 300 - 3, 258}},
        {"right edge exactly on the second's right stays", side_by_side, {3050, 300}, 300, {2900, 258}},
        {"across the second's bottom: its own work area", side_by_side, {2500, 980}, 300, {2350, 994 - 84 - 3}},
        {"across the second's left edge, pointer on the second", side_by_side, {1950, 300}, 300, {1920 + 3, 258}},
        {"left edge exactly on the second's left stays", side_by_side, {2070, 300}, 300, {1920, 258}},
        {"wider than the second, crossing both: far edge wins",
         side_by_side,
         {2050, 300},
         1400,
         {3200 - 1400 - 3, 258}},
        {"pointer on the primary, reaching onto the second: the primary's bound",
         side_by_side,
         {1900, 300},
         300,
         {1920 - 300 - 3, 258}},
        {"the primary's right edge exactly on its bound stays", side_by_side, {1770, 300}, 300, {1620, 258}},
        {"primary: left of 0", side_by_side, {100, 300}, 300, {3, 258}},
        {"primary: across its taskbar", side_by_side, {500, 1030}, 300, {350, 1040 - 84 - 3}},
        {"left at negative x: across its left edge", three_in_a_row, {-1400, 300}, 300, {-1440 + 3, 258}},
        {"left at negative x: exactly on its left edge stays", three_in_a_row, {-1290, 300}, 300, {-1440, 258}},
        {"left at negative x: across its right edge towards the primary",
         three_in_a_row,
         {-10, 300},
         300,
         {0 - 300 - 3, 258}},
        {"left at negative x: across its taskbar", three_in_a_row, {-700, 850}, 300, {-850, 852 - 84 - 3}},
        {"three in a row: the one on the right still its own", three_in_a_row, {3150, 300}, 300, {2897, 258}},
        {"above: across its top", stacked, {500, -760}, 300, {350, -768 + 3}},
        {"above: exactly on its top stays", stacked, {500, -726}, 300, {350, -768}},
        {"above: across its bottom towards the primary", stacked, {500, -10}, 300, {350, 0 - 84 - 3}},
        {"above: beyond its narrower right edge", stacked, {1000, -400}, 300, {1024 - 300 - 3, -442}},
        {"pointer on no monitor: the nearest one's bounds", stacked, {1100, -400}, 300, {1024 - 300 - 3, -442}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drop(c.layout, c.pointer, grab, c.width), c.want);
    }
}

}  // namespace
