#include <QTest>

#include "tile_fixture.h"

namespace {

using TasksTest = TileFixture;

// Now is 2024-03-10 10:00: the 16th counts 5, the 9th -2, today -1.

TEST_F(TasksTest, DayCountPassRewritesCountsInStoreOrderAndSkipsBrokenRecords) {
    store("a", "2024-03-16", "aaaaa", "999");
    store("bad date", "2024-13-01", "bbbbb", "7");
    store("b", "2024-03-09", "ccccc", "0");
    db->set("short", Value{std::string("short"), std::string("2024-03-12")});
    store("bad count", "2024-03-12", "ddddd", "seven");
    const Value bad_date_before = db->get("bad date");

    auto tile = make_tile();

    EXPECT_EQ(TaskRecord::from_value(db->get("a"))->count, "5");
    EXPECT_EQ(TaskRecord::from_value(db->get("b"))->count, "-2");
    // The readable records keep their relative order.
    const auto keys = db->keys();
    EXPECT_LT(std::find(keys.begin(), keys.end(), "a"), std::find(keys.begin(), keys.end(), "b"));
    // The others stay as they were, each named once in the log.
    EXPECT_EQ(db->get("bad date"), bad_date_before);
    EXPECT_EQ(db->get("short").size(), 2u);
    EXPECT_EQ(TaskRecord::from_value(db->get("bad count"))->count, "seven");
    const std::string log = log_text();
    for (const char* key : {"'bad date'", "'short'", "'bad count'"}) EXPECT_NE(log.find(key), std::string::npos) << key;

    // Drawing skips them too.
    tile->tasks->show_all();
    EXPECT_EQ(names(*tile), (std::vector<std::string>{"b", "a"}));
}

TEST_F(TasksTest, CardsAreSortedByCountKeepingStoreOrderForEqualCounts) {
    store("first five", "2024-03-16", "aaaaa");
    store("minus two", "2024-03-09", "bbbbb");
    store("second five", "2024-03-16", "ccccc");
    auto tile = make_tile();
    tile->tasks->show_all();
    EXPECT_EQ(names(*tile), (std::vector<std::string>{"minus two", "first five", "second five"}));
}

TEST_F(TasksTest, TheTileFitsTheCardsAtTheStoredPlace) {
    write_setting(*settings, key::tile_geometry, Quad{999, 999, 40, 50});
    auto tile = make_tile();
    struct Case {
        int cards;
        QRect want;
    };
    const Case cases[] = {{0, {40, 50, 300, 84}}, {1, {40, 50, 300, 84}}, {3, {40, 50, 300, 228}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        db->clear();
        for (int i = 0; i < c.cards; ++i) store("n" + std::to_string(i), "2024-03-12", "t" + std::to_string(i));
        tile->tasks->refresh_tasks();
        EXPECT_EQ(tile->geometry(), c.want);
        EXPECT_EQ(tile->canvas->items().size(), 4u * c.cards);
    }
}

TEST_F(TasksTest, CountTextFollowsTheMode) {
    store("today", "2024-03-10", "aaaaa");
    store("tomorrow", "2024-03-11", "bbbbb");
    auto tile = make_tile();
    tile->tasks->show_all();
    EXPECT_EQ(texts(*tile), (std::vector<std::string>{"today", "2024-03-10", "0天", "tomorrow", "2024-03-11", "1天"}));
    write_setting(*settings, key::mode, std::string(kUrgentMode));
    tile->tasks->refresh_tasks();
    EXPECT_EQ(texts(*tile)[2], "-1天");
    EXPECT_EQ(texts(*tile)[5], "0天");
}

TEST_F(TasksTest, CardItemsCarryTheTagAndTheCornerRadius) {
    store("only", "2024-03-12", "abcde");
    auto tile = make_tile();
    tile->tasks->show_all();
    const auto& items = tile->canvas->items();
    ASSERT_EQ(items.size(), 4u);
    for (const CanvasItem& item : items) EXPECT_EQ(item.tag, "abcde");
    EXPECT_EQ(items[0].path.boundingRect(), QRectF(12, 12, 276, 60));
    EXPECT_TRUE(items[0].path.contains(QPointF(13, 13)));
    EXPECT_EQ(items[3].anchor, TextAnchor::East);
    EXPECT_NEAR(items[3].box.right(), 274.2, 1e-9);
    EXPECT_NEAR(items[3].box.center().y(), 42, 1e-9);
    EXPECT_TRUE(items[3].font.bold());
    EXPECT_EQ(items[1].font.families().front(), "microsoft yahei");
    EXPECT_EQ(items[2].font.families().front(), "Times");

    write_setting(*settings, key::task_radius, std::int64_t{25});
    tile->run_relay_now();  // the initialisation thread's message, if already posted
    tile->queue->post("set_task_round_angle");
    tile->run_relay_now();
    EXPECT_EQ(tile->task_radius, 25);
    EXPECT_FALSE(tile->canvas->items()[0].path.contains(QPointF(13, 13)));
}

TEST_F(TasksTest, DoubleClickOpensTheFirstRecordWithTheTagOrPrintsNo) {
    store("one", "2024-03-12", "share");
    store("two", "2024-03-13", "share");
    store("three", "2024-03-14", "other");
    std::vector<std::string> opened;
    Tasks::set_editor_opener([&](Tile*, const TaskRecord& r) { opened.push_back(r.name); });
    auto tile = make_tile();
    tile->tasks->show_all();

    // On the second card's date text, through the canvas.
    const CanvasItem& date = tile->canvas->items()[4 + 2];
    ASSERT_EQ(date.text, "2024-03-13");
    const QPoint at = date.box.center().toPoint();
    QTest::mousePress(tile->canvas, Qt::LeftButton, {}, at);
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, at);
    QTest::mouseDClick(tile->canvas, Qt::LeftButton, {}, at);
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, at);
    EXPECT_EQ(opened, (std::vector<std::string>{"one"}));

    testing::internal::CaptureStdout();
    tile->tasks->double_click("zzzzz");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no!zzzzz\n");
    EXPECT_EQ(opened.size(), 1u);
    Tasks::set_editor_opener({});
}

TEST_F(TasksTest, DeletingRecords) {
    store("one", "2024-03-12", "aaaaa");
    store("two", "2024-03-13", "bbbbb");
    auto tile = make_tile();
    tile->tasks->show_all();

    EXPECT_THROW(tile->tasks->del_one("absent"), MissingKeyError);
    EXPECT_EQ(db->count(), 2);
    tile->tasks->del_one("one");
    EXPECT_EQ(db->keys(), (std::vector<std::string>{"two"}));

    tile->tasks->add_one(TaskRecord{"three", "2024-03-14", "3", kCardColor, "ccccc", kTextColor});
    tile->tasks->refresh_tasks();
    EXPECT_EQ(tile->height(), 156);

    tile->tasks->del_all();
    EXPECT_TRUE(tile->canvas->items().empty());
    EXPECT_EQ(db->count(), 0);
    EXPECT_EQ(tile->height(), 156) << "del_all leaves the size to the next redraw";
    tile->tasks->refresh_tasks();
    EXPECT_EQ(tile->height(), 84);
}

}  // namespace
