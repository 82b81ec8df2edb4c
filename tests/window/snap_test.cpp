#include "window/snap.h"

#include <gtest/gtest.h>

namespace {

TEST(SnapAxis, KeepsAWindowInsideTheWorkArea) {
    const int bound = 1920;
    struct Case {
        const char* what;
        int pos, size, offset, want;
    };
    const Case cases[] = {
        {"right edge 10 px beyond, offset 3", 1630, 300, 3, 1920 - 300 - 3},
        {"left of 0, offset 3", -5, 300, 3, 3},
        {"right edge beyond, offset 0 ends flush", 1700, 300, 0, 1620},
        {"left of 0, offset 0 ends flush", -40, 300, 0, 0},
        {"right edge exactly on the bound stays", 1620, 300, 3, 1620},
        {"left edge exactly on 0 stays", 0, 300, 3, 0},
        {"inside stays, offset plays no part", 500, 300, 19, 500},
        {"wider than the area and crossing both: right rule, negative", -10, 2000, 3, 1920 - 2000 - 3},
        {"wider, right edge within, left of 0: offset", -100, 2000, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(snap_axis(c.pos, c.size, bound, c.offset), c.want);
    }
}

TEST(ReleasePosition, SnapsEachAxisOnlyWithAutoMargin) {
    // Pressed at (1500, 900) and dragged by (+200, -1000): beyond the right
    // bound and above the top.
    const Point2 abs{1500, 900}, delta{200, -1000};
    EXPECT_EQ(release_position(abs, delta, 300, 84, 1920, 1040, 3, true), (Point2{1617, 3}));
    EXPECT_EQ(release_position(abs, delta, 300, 84, 1920, 1040, 3, false), (Point2{1700, -100}));
    // Bottom: the work area's bottom, not the screen's.
    EXPECT_EQ(release_position({100, 1000}, {0, 10}, 300, 84, 1920, 1040, 0, true), (Point2{100, 956}));
}

}  // namespace
