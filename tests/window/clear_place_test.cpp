/*
 * Runs place_clear_of over a table of window and cover rectangles in one 1920 x 1040 area with a
 * gap of 8, expecting the moved rectangle, or nullopt where the window stays put.
 */
#include "window/clear_place.h"

#include <gtest/gtest.h>

#include <optional>

TEST(PlaceClearOf, BesideTheCoverWhereTheAreaHasRoomElseUnmoved) {
    const Rect area{0, 0, 1920, 1040};
    const Rect tile{500, 300, 300, 228};
    struct Case {
        const char* what;
        Rect window, cover;
        std::optional<Rect> want;
    };
    // Right of the tile starts at 500 + 300 + 8 = 808, left of it at 500 - 8 - 300 = 192; a window
    // 700 high at y 400 is pulled up to 1040 - 700 = 340.
    const Case cases[] = {
        {"apart: stays", {900, 300, 400, 300}, tile, std::nullopt},
        {"touching edges do not meet", {800, 300, 400, 300}, tile, std::nullopt},
        {"centred help window over the tile: to its right, same height",
         {452, 215, 1016, 638},
         tile,
         Rect{808, 215, 1016, 638}},
        {"nearer to the left", {300, 300, 300, 200}, tile, Rect{192, 300, 300, 200}},
        {"no room at the sides: below", {400, 0, 1100, 320}, {500, 100, 300, 200}, Rect{400, 308, 1100, 320}},
        {"below and right leave the area: above",
         {500, 700, 1500, 320},
         {400, 720, 300, 200},
         Rect{420, 392, 1500, 320}},
        {"held inside the area on the other axis", {600, 400, 400, 700}, tile, Rect{808, 340, 400, 700}},
        {"larger than any free strip: stays", {0, 0, 1800, 1000}, tile, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(place_clear_of(c.window, c.cover, area, 8), c.want);
    }
}
