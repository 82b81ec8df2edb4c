/*
 * Pins down the arithmetic that places the tile, its cards and its window, plus the limits put on
 * stored sizes and card names. Most tests walk a table of cases, trace the row's label, call one
 * function and compare the result with numbers worked out by hand. Some chain two functions, so
 * that one's output is judged by the other: corner points feed the outline, and the rows chosen
 * for a height are measured again by the tile's own size. Rectangles are x, y, width, height with
 * y growing downwards, and an empty optional from a placement function means the window stays
 * where it is.
 */
#include "tile/card_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "window/geometry.h"

namespace {

// The tolerance lets the tables hold two decimals: a name at 12 + 60 / 9 = 18.6667 matches 18.67,
// being 0.0033 away.
void expect_point(PointF got, PointF want) {
    EXPECT_NEAR(got.x, want.x, 0.005) << "x";
    EXPECT_NEAR(got.y, want.y, 0.005) << "y";
}

TEST(CardAnchors, PlacesTheThreeTextsOfACard) {
    struct Case {
        const char* what;
        CardGeometry g;
        double t;
        PointF name, date, count;
    };
    // The wanted points follow from fractions of the card, added to its left margin and its top t:
    // name at 0.04 w and h / 9, date at 0.04 w and 0.875 h, count at 0.95 w and h / 2. For the
    // first row the count is at 12 + 262.2 = 274.2 and 12 + 30 = 42. The third card's top is 12 +
    // 2 * 72 = 156. The last row changes every size, so a constant that suits the defaults alone
    // would fail there.
    const Case cases[] = {
        {"defaults, first card", {276, 60, 12, 12}, 12, {23.04, 18.67}, {23.04, 64.5}, {274.2, 42}},
        {"defaults, third card", {276, 60, 12, 12}, 156, {23.04, 162.67}, {23.04, 208.5}, {274.2, 186}},
        {"other geometry", {400, 90, 5, 8}, 8, {21, 18}, {21, 86.75}, {385, 53}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CardAnchors a = card_anchors(c.g, c.t);
        expect_point(a.name, c.name);
        expect_point(a.date, c.date);
        expect_point(a.count, c.count);
    }
}

TEST(TileSize, FitsTheCardsAndNeverLessThanOne) {
    const CardGeometry defaults;
    struct Case {
        std::size_t cards;
        SizeI want;
    };
    // Width is the card plus a margin on both sides, 276 + 2 * 12 = 300. Height is one margin on
    // top and then card plus margin per card: five cards need 12 + 5 * 72 = 372. No cards give the
    // height of one, so an empty tile keeps its shape.
    const Case cases[] = {{0, {300, 84}}, {1, {300, 84}}, {2, {300, 156}}, {5, {300, 372}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        EXPECT_EQ(tile_size(defaults, c.cards), c.want);
    }
    // A side margin of 0 leaves the width at 200, which shows that the two margins are not mixed
    // up.
    EXPECT_EQ(tile_size({200, 40, 0, 5}, 3), (SizeI{200, 5 + 3 * 45}));
}

TEST(CornerPoints, FollowTheTwentyPointTable) {
    const auto p = corner_points(10, 20, 110, 80, 5);
    // Clockwise from the top side. The eight points where a side meets its rounding, r away from
    // the corner, stand twice, and the four corners once: 16 + 4 = 20. Order and doubling both
    // matter, because the smoothing works on neighbouring points and a doubled point keeps the
    // side straight.
    const PointF want[20] = {{15, 20},  {15, 20},  {105, 20}, {105, 20}, {110, 20}, {110, 25}, {110, 25},
                             {110, 75}, {110, 75}, {110, 80}, {105, 80}, {105, 80}, {15, 80},  {15, 80},
                             {10, 80},  {10, 75},  {10, 75},  {10, 25},  {10, 25},  {10, 20}};
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(p[i], want[i]);
    }
}

// The outline of the first default card: left and top at 12, right at 12 + 276 = 288, bottom at 12
// + 60 = 72.
Outline card_outline(double r) {
    const auto p = corner_points(12, 12, 288, 72, r);
    return smooth_closed({p.begin(), p.end()});
}

TEST(SmoothClosed, RadiusZeroIsThePlainRectangle) {
    const Outline o = card_outline(0);
    // Start plus the end of every segment, so the list shows the whole path. With radius 0 the
    // points of a corner coincide; the nine entries wanted below leave no room for zero-length
    // segments between them.
    std::vector<PointF> corners{o.start};
    for (const OutlineSegment& s : o.segments) {
        EXPECT_TRUE(s.straight);
        corners.push_back(s.end);
    }
    // Straight lines only, round the rectangle through its corners (and the
    // midpoints of its sides, where two distinct points meet).
    const std::vector<PointF> want{{12, 12},  {150, 12}, {288, 12}, {288, 42}, {288, 72},
                                   {150, 72}, {12, 72},  {12, 42},  {12, 12}};
    EXPECT_EQ(corners, want);
}

TEST(SmoothClosed, EachCornerIsAQuadraticCurveHalfTheRadiusLong) {
    const Outline o = card_outline(25);
    // Straight sides alternate with the four corner curves, which start and end
    // 12.5 px from their corner and have the corner as control point.
    struct Curve {
        PointF from, control, to;
    };
    // Curves run between midpoints of neighbouring points. With r = 25 the top side's rounding
    // begins at x = 263, and the midpoint to the corner at 288 is 275.5, hence 12.5 px. The order
    // is top right, bottom right, bottom left, top left, as the path meets them.
    const Curve want[] = {
        {{275.5, 12}, {288, 12}, {288, 24.5}},
        {{288, 59.5}, {288, 72}, {275.5, 72}},
        {{24.5, 72}, {12, 72}, {12, 59.5}},
        {{12, 24.5}, {12, 12}, {24.5, 12}},
    };
    std::vector<Curve> curves;
    // A segment stores its end but not its start, so the running position supplies where a curve
    // begins and, after the loop, shows that the path has returned to its start.
    PointF at = o.start;
    for (const OutlineSegment& s : o.segments) {
        if (!s.straight) curves.push_back({at, s.control, s.end});
        at = s.end;
    }
    EXPECT_EQ(at, o.start) << "the outline closes";
    ASSERT_EQ(curves.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(curves[i].from, want[i].from);
        EXPECT_EQ(curves[i].control, want[i].control);
        EXPECT_EQ(curves[i].to, want[i].to);
    }
}

TEST(IntersectsAny, TellsAReachablePlaceFromALostOne) {
    const std::vector<Rect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        Rect place;
        bool want;
    };
    // Edges count as half open: the second screen ends at 1920 + 1280 = 3200, so a window starting
    // at 3200 shows nothing. The one at y = 1030 is above the first screen's bottom of 1080 but
    // stands beside it, under a second screen only 1024 high, so the screens must be tested one by
    // one and not as one bounding box.
    const Case cases[] = {
        {"on the first screen", {20, 20, 300, 84}, true},
        {"partly off the left edge", {-250, 20, 300, 84}, true},
        {"on the second screen", {2500, 500, 300, 84}, true},
        {"right of every screen", {3300, 20, 300, 84}, false},
        {"below the second screen", {2000, 1030, 300, 84}, false},
        {"touching the right edge only", {3200, 20, 300, 84}, false},
        // A window with no area shows nothing, wherever it stands.
        {"zero width on the first screen", {20, 20, 0, 84}, false},
        {"zero height on the first screen", {20, 20, 300, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(intersects_any(c.place, screens), c.want);
    }
}

TEST(PlaceInView, BringsALostWindowIntoTheNearestWorkArea) {
    // A taskbar of 40 px below the first screen; the second stands right of it.
    const std::vector<Rect> areas{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        Rect place;
        std::optional<Point> want;
    };
    // A window with some part in view is left alone: at y = -60 a height of 84 still shows 24 px.
    // A lost one moves just far enough to lie inside, and an axis that already fits keeps its
    // value. Over the taskbar, y becomes 1040 - 30 = 1010. If the window is taller than the area,
    // 1040 - 1500 would be negative, so the top edge wins.
    const Case cases[] = {
        {"inside: stays", {20, 20, 300, 84}, std::nullopt},
        {"partly above the top: stays", {20, -60, 300, 84}, std::nullopt},
        {"wholly above the top: down to it", {20, -151, 300, 84}, Point{20, 0}},
        {"over the taskbar only: up into the area", {100, 1045, 300, 30}, Point{100, 1010}},
        {"right of the second screen: its right edge", {3400, 500, 300, 84}, Point{2900, 500}},
        {"below the second screen: its bottom", {2000, 1100, 300, 84}, Point{2000, 940}},
        {"far off the top-left corner: the corner", {-9000, -9000, 300, 84}, Point{0, 0}},
        {"taller than the area: its top edge", {20, 2000, 300, 1500}, Point{20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(place_in_view(c.place, areas), c.want);
    }
    EXPECT_EQ(place_in_view({20, -151, 300, 84}, {}), std::nullopt) << "no screen: nothing to go by";
}

TEST(FitInArea, MovesAGrownWindowLeftOrUpJustEnough) {
    // A 1920 x 1040 work area; snapping keeps 3 px from the edges.
    const Rect area{0, 0, 1920, 1040};
    struct Case {
        const char* what;
        Rect drawn;
        Rect before;
        std::optional<Point> want;
    };
    // The old rectangle tells whether the window was snapped. Its bottom at 809 + 228 = 1037 is 3
    // px from 1040, so the grown one goes to 1037 - 300 = 737. A bottom at 900 + 84 = 984 was not
    // snapped, and the window goes onto the edge, 1040 - 300 = 740. Keeping the gap may never push
    // the top out: 1037 - 1039 = -2 becomes 0.
    const Case cases[] = {
        {"fits: stays", {20, 20, 300, 300}, {20, 20, 300, 228}, std::nullopt},
        {"ends on the edges: stays", {1620, 740, 300, 300}, {1620, 740, 300, 300}, std::nullopt},
        {"snapped to the bottom right, one card more: keeps its 3 px",
         {1617, 809, 300, 300},
         {1617, 809, 300, 228},
         Point{1617, 737}},
        {"snapped 3 px from the right, wider now: keeps them",
         {1617, 20, 360, 84},
         {1617, 20, 300, 84},
         Point{1557, 20}},
        {"far from the bottom, grown past it: just onto the edge",
         {20, 900, 300, 300},
         {20, 900, 300, 84},
         Point{20, 740}},
        {"already past the bottom: onto the edge", {20, 1000, 300, 84}, {20, 1000, 300, 84}, Point{20, 956}},
        {"taller than the area: its top", {20, 500, 300, 1200}, {20, 500, 300, 1200}, Point{20, 0}},
        {"kept gap would lift it above the top: its top", {20, 10, 300, 1039}, {20, 10, 300, 1027}, Point{20, 0}},
        {"left of the area: not this rule's", {-100, 20, 300, 84}, {-100, 20, 300, 84}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fit_in_area(c.drawn, c.before, area, 3), c.want);
    }
}

TEST(HomeArea, IsTheAreaOverlappedMostElseTheNearest) {
    const std::vector<Rect> areas{{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(home_area({20, 20, 300, 84}, areas), &areas[0]);
    // The split falls at x = 1920: 120 px of width on the first screen, 180 on the second. The
    // result points into the vector passed in, so it is valid only as long as that vector.
    EXPECT_EQ(home_area({1800, 20, 300, 84}, areas), &areas[1]) << "more of it on the second";
    EXPECT_EQ(home_area({1700, 20, 300, 84}, areas), &areas[0]);
    EXPECT_EQ(home_area({5000, 20, 300, 84}, areas), &areas[1]) << "off every screen: the nearest";
    EXPECT_EQ(home_area({20, 20, 300, 84}, {}), nullptr);
    EXPECT_EQ(home_area({1820, 20, 200, 84}, areas), &areas[0]) << "as much on each: the first";
    // A window without width or height still stands somewhere: on the left
    // edge of the second screen, not the nearest of the two.
    EXPECT_EQ(home_area({1920, 20, 0, 84}, areas), &areas[1]);
    EXPECT_EQ(home_area({1920, 20, 300, 0}, areas), &areas[1]);
}

TEST(RowsThatFit, TheNearestCardsAndALineForTheOthers) {
    const CardGeometry g;  // 72 px a card, 12 above the first
    struct Case {
        std::size_t total;
        int height;
        Rows want;
    };
    // All cards are shown without the extra line if they fit: 14 need 12 + 14 * 72 = 1020. Fifteen
    // would need 1092, so the line takes its 26 px and a margin of 12, leaving room for 13 cards:
    // 12 + 936 + 38 = 986.
    const Case cases[] = {
        {0, 1040, {0, 0, false}},    {3, 1040, {3, 3, false}},       {14, 1040, {14, 14, false}},
        {15, 1040, {15, 13, true}},  {1000, 1040, {1000, 13, true}}, {1000, 1020, {1000, 13, true}},
        {1000, 84, {1000, 0, true}}, {2, 50, {2, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " cards in " + std::to_string(c.height) + " px");
        const Rows rows = rows_that_fit(g, c.total, c.height, 26);
        EXPECT_EQ(rows, c.want);
        if (rows.cards > 0 && c.height >= 84) {
            EXPECT_LE(tile_size(g, rows.cards, rows.more ? 26 : 0).height, c.height);
        }
    }
}

// The tile in a work area of each height with each number of schedules:
// never taller than the area, as many cards as fit, and a margin under the
// last line as under the last card.
TEST(RowsThatFit, TheTileStaysInsideTheWorkAreaWithAMarginUnderItsLastLine) {
    const CardGeometry g;  // 72 px a card, 12 above the first
    const int more = 26;
    struct Case {
        std::size_t total;
        int height;
        std::size_t cards;
        bool more;
        int tile_height;
    };
    // Heights sit on the limits. At 974 thirteen cards and the line would fit without the margin
    // below it, so twelve is the answer that proves the margin is counted. With the line but no
    // card the tile is 50 px, less than the one-card minimum that holds without the line.
    const Case cases[] = {
        {1000, 1040, 13, true, 12 + 13 * 72 + 26 + 12},
        {1000, 986, 13, true, 986},  // exactly the area's height
        {1000, 985, 12, true, 12 + 12 * 72 + 26 + 12},
        {1000, 974, 12, true, 12 + 12 * 72 + 26 + 12},
        {15, 84, 0, true, 12 + 26 + 12},
        {14, 1020, 14, false, 12 + 14 * 72},
        {1, 84, 1, false, 84},
        {0, 84, 0, false, 84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " schedules in " + std::to_string(c.height) + " px");
        const Rows rows = rows_that_fit(g, c.total, c.height, more);
        EXPECT_EQ(rows, (Rows{c.total, c.cards, c.more}));
        EXPECT_EQ(tile_size(g, rows.cards, rows.more ? more : 0).height, c.tile_height);
    }
    for (const std::size_t total : {1u, 2u, 13u, 14u, 15u, 1000u}) {
        // Starts at 50, the height of the line alone with its margins, the least a non-empty tile
        // can shrink to.
        for (int height = 12 + 26 + 12; height <= 1200; ++height) {
            SCOPED_TRACE(std::to_string(total) + " schedules in " + std::to_string(height) + " px");
            const Rows rows = rows_that_fit(g, total, height, more);
            const int drawn = tile_size(g, rows.cards, rows.more ? more : 0).height;
            ASSERT_LE(drawn, height) << rows.cards << " cards";
            if (!rows.more) {
                ASSERT_EQ(rows.cards, total);
            } else if (rows.cards < total) {
                // Together with the height check above, this makes the number of cards the largest
                // possible beside the line.
                ASSERT_GT(tile_size(g, rows.cards + 1, more).height, height) << "one card more would fit";
            }
        }
    }
}

TEST(HeldCardGeometry, StoredValuesHeldToTheControlTabsRanges) {
    struct Case {
        const char* what;
        std::array<std::int64_t, 4> stored;
        CardGeometry want;
    };
    // Widths are held to 200 to 320, heights to 40 to 80, and margins to at least 1. The values
    // come in as 64-bit numbers and must be limited before being narrowed: -2'000'000'000'000 does
    // not fit 32 bits and could turn into a plausible margin.
    const Case cases[] = {
        {"the defaults", {276, 60, 12, 12}, {276, 60, 12, 12}},
        {"huge", {1000000, 1000000, 12, 12}, {320, 80, 12, 12}},
        {"30000", {30000, 30000, 12, 12}, {320, 80, 12, 12}},
        {"zero", {0, 0, 0, 0}, {200, 40, 1, 1}},
        {"negative", {-5, -60, -1, -2'000'000'000'000}, {200, 40, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CardGeometry g = held_card_geometry(c.stored[0], c.stored[1], c.stored[2], c.stored[3]);
        EXPECT_EQ(std::tie(g.w, g.h, g.mx, g.my), std::tie(c.want.w, c.want.h, c.want.mx, c.want.my));
    }
    // The second argument is the upper limit; the lower one is 1.
    EXPECT_EQ(held_font_size(1'000'000'000, 20), 20);
    EXPECT_EQ(held_font_size(-3, 30), 1);
}

TEST(CardName, OneLineOfAtMostAThousandCharacters) {
    struct Case {
        const char* what;
        std::string name;
        std::string want;
    };
    // A control character becomes one space, however many bytes it takes, and spaces are neither
    // merged nor trimmed: 0x7f and the two-byte U+0085 leave two. The literals are split because a
    // hex escape swallows following hex digits, so "\x01b" would be one character.
    const Case cases[] = {
        {"empty", "", ""},
        {"plain", "期末考试", "期末考试"},
        {"a newline and a tab", "line one\nline\ttwo\r", "line one line two "},
        {"other controls",
         std::string("a\x01"
                     "b\x1b[31mc\x7f") +
             "\xc2\x85" + "d",
         "a b [31mc  d"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
        {"right to left", "\u05e9\u05dc\u05d5\u05dd abc", "\u05e9\u05dc\u05d5\u05dd abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(card_name(c.name), c.want);
    }
    // Long names: the first thousand characters, whole ones.
    for (const std::size_t n : {std::size_t{1000}, std::size_t{100'000}, std::size_t{16'000'000}}) {
        // The character used takes three bytes, so the limit of 1000 characters gives 3000 bytes.
        // A limit counted in bytes would cut inside a character, 1000 not being a multiple of 3.
        SCOPED_TRACE(n);
        std::string name;
        for (std::size_t i = 0; i < n; ++i) name += "日";
        const std::string drawn = card_name(name);
        EXPECT_EQ(drawn.size(), 3 * std::min<std::size_t>(n, 1000));
    }
}

}  // namespace
