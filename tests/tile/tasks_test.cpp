/*
 * Runs the card list of a tile against a real store and canvas: each test stores records, builds a
 * tile and compares the canvas, the store, the log or the signals with what the records call for.
 * Building a tile already recounts the days of the stored records, so a test that wants a given
 * count on a card must write it afterwards. Drawing is a separate step, started by show_all,
 * refresh_tasks or a relay run. Settings are mostly written before the tile is built; where one
 * changes later, the test redraws or posts a message to bring it in. A Quad holds width, height, x
 * and y, in that order.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "tile_fixture.h"

namespace {

using TasksTest = TileFixture;

// Now is 2024-03-10 10:00: the 16th counts 5, the 9th -2, today -1.

TEST_F(TasksTest, DayCountPassRewritesCountsInStoreOrderAndSkipsBrokenRecords) {
    // The counts 999 and 0 are wrong on purpose, so finding 5 and -2 later proves they were
    // recomputed. The results are whole days from now to the date's midnight, rounded down: the
    // 16th is 5 days 14 hours ahead and gives 5, the 9th is 34 hours back and gives -2.
    store("a", "2024-03-16", "aaaaa", "999");
    store("bad date", "2024-13-01", "bbbbb", "7");
    store("b", "2024-03-09", "ccccc", "0");
    // Three ways to be unreadable: a month 13, a row with only two values, and a good date beside
    // a count that is not a number.
    db->set("short", Value{std::string("short"), std::string("2024-03-12")});
    store("bad count", "2024-03-12", "ddddd", "seven");
    const Value bad_date_before = db->get("bad date");

    // No call to the recount follows; constructing the tile is what runs it.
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
    // Stored as a, then b, but drawn by count: -2 comes before 5.
    EXPECT_EQ(names(*tile), (std::vector<std::string>{"b", "a"}));
}

TEST_F(TasksTest, CardsAreSortedByCountKeepingStoreOrderForEqualCounts) {
    // All three are stored with the default count "0"; the counts 5, -2 and 5 that decide the
    // order come from the recount in make_tile.
    store("first five", "2024-03-16", "aaaaa");
    store("minus two", "2024-03-09", "bbbbb");
    store("second five", "2024-03-16", "ccccc");
    db->set("broken", Value{std::string("broken")});
    auto tile = make_tile();
    int redrawn = 0;
    QObject::connect(tile.get(), &Tile::tasks_redrawn, [&] { ++redrawn; });
    tile->tasks->show_all();
    EXPECT_EQ(names(*tile), (std::vector<std::string>{"minus two", "first five", "second five"}));
    EXPECT_EQ(redrawn, 1) << "one notice per redraw";
    // The same order for whoever lists them, without what cannot be drawn.
    std::vector<std::string> listed;
    // ordered_records must agree with the canvas, so the broken row is missing here as well.
    for (const TaskRecord& r : tile->tasks->ordered_records()) listed.push_back(r.name);
    EXPECT_EQ(listed, names(*tile));
}

TEST_F(TasksTest, TheTileFitsTheCardsAtTheStoredPlace) {
    // The stored size of 999 x 999 has to be ignored; only the place, x 40 and y 50, is kept.
    write_setting(*settings, key::tile_geometry, Quad{999, 999, 40, 50});
    auto tile = make_tile();
    struct Case {
        int cards;
        QRect want;
    };
    // The height is a 12 px margin plus 72 px for each card (60 high and a 12 px gap): three cards
    // give 12 + 216 = 228. With no cards the tile keeps the height of one, 84.
    const Case cases[] = {{0, {40, 50, 300, 84}}, {1, {40, 50, 300, 84}}, {3, {40, 50, 300, 228}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        db->clear();
        for (int i = 0; i < c.cards; ++i) store("n" + std::to_string(i), "2024-03-12", "t" + std::to_string(i));
        tile->tasks->refresh_tasks();
        EXPECT_EQ(tile->geometry(), c.want);
        // A card is four items: its shape, then name, date and count.
        EXPECT_EQ(tile->canvas->items().size(), 4u * c.cards);
    }
}

TEST_F(TasksTest, CountTextFollowsTheMode) {
    store("today", "2024-03-10", "aaaaa");
    store("tomorrow", "2024-03-11", "bbbbb");
    auto tile = make_tile();
    tile->tasks->show_all();
    // In the default mode the text is the stored count plus one: today is stored as -1 and reads
    // 0天, tomorrow is stored as 0 and reads 1天.
    EXPECT_EQ(texts(*tile), (std::vector<std::string>{"today", "2024-03-10", "0天", "tomorrow", "2024-03-11", "1天"}));
    // The urgent mode shows the stored count as it is. The same tile picks it up at the redraw,
    // without being built again.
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
    // The count ends at 95% of the card's width: 12 + 0.95 * 276 = 274.2. Its middle is that of
    // the card, 12 + 30 = 42.
    EXPECT_NEAR(items[3].box.right(), 274.2, 1e-9);
    EXPECT_NEAR(items[3].box.center().y(), 42, 1e-9);
    EXPECT_TRUE(items[3].font.bold());
    EXPECT_EQ(items[1].font.families().front(), "microsoft yahei");
    EXPECT_EQ(items[2].font.families().front(), "Times");

    write_setting(*settings, key::task_radius, std::int64_t{25});
    tile->run_relay_now();  // the initialisation thread's message, if already posted
    // The message carries no value, so the radius of 25 can only come from the setting written
    // above.
    tile->queue->post("set_task_round_angle");
    tile->run_relay_now();
    EXPECT_EQ(tile->radius(), 25);
    // A corner arc of radius 25 has its centre at (37, 37), about 33.9 px from (13, 13), so the
    // point that lay inside the card before is now cut off.
    EXPECT_FALSE(tile->canvas->items()[0].path.contains(QPointF(13, 13)));
}

TEST_F(TasksTest, DoubleClickOpensTheFirstRecordWithTheTagOrPrintsNo) {
    // Two records share a tag. A card knows its record only by the tag, so a double-click on "two"
    // opens "one", the first stored.
    store("one", "2024-03-12", "share");
    store("two", "2024-03-13", "share");
    store("three", "2024-03-14", "other");
    std::vector<std::string> opened;
    auto tile = make_tile();
    QObject::connect(tile.get(), &Tile::edit_requested, [&](const TaskRecord& r) { opened.push_back(r.name); });
    tile->tasks->show_all();

    // On the second card's date text, through the canvas.
    const CanvasItem& date = tile->canvas->items()[4 + 2];
    // Index 6 skips the four items of the first card and the shape and name of the second.
    ASSERT_EQ(date.text, "2024-03-13");
    const QPoint at = date.box.center().toPoint();
    QTest::mousePress(tile->canvas, Qt::LeftButton, {}, at);
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, at);
    QTest::mouseDClick(tile->canvas, Qt::LeftButton, {}, at);
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, at);
    EXPECT_EQ(opened, (std::vector<std::string>{"one"}));

    testing::internal::CaptureStdout();
    // Called directly, since no card carries this tag. Nothing is opened: the list of opened names
    // keeps its one entry.
    tile->tasks->double_click("zzzzz");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no!zzzzz\n");
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(TasksTest, DeletingRecords) {
    store("one", "2024-03-12", "aaaaa");
    store("two", "2024-03-13", "bbbbb");
    auto tile = make_tile();
    tile->tasks->show_all();

    // A missing name throws and must leave the other records alone, as the count of 2 shows.
    EXPECT_THROW(tile->tasks->del_one("absent"), MissingKeyError);
    EXPECT_EQ(db->count(), 2);
    tile->tasks->del_one("one");
    EXPECT_EQ(db->keys(), (std::vector<std::string>{"two"}));

    tile->tasks->add_one(TaskRecord{"three", "2024-03-14", "3", kCardColor, "ccccc", kTextColor});
    tile->tasks->refresh_tasks();
    // "two" and "three" remain: 12 + 2 * 72 = 156.
    EXPECT_EQ(tile->height(), 156);

    tile->tasks->del_all();
    EXPECT_TRUE(tile->canvas->items().empty());
    EXPECT_EQ(db->count(), 0);
    EXPECT_EQ(tile->height(), 156) << "del_all leaves the size to the next redraw";
    tile->tasks->refresh_tasks();
    EXPECT_EQ(tile->height(), 84);
}

}  // namespace

namespace {

// The name, date and count items of each card, in drawing order.
struct CardTexts {
    // These point into the canvas's own item list, so they are good only until the tile is redrawn
    // or destroyed.
    const CanvasItem* name;
    const CanvasItem* date;
    const CanvasItem* count;
};
std::vector<CardTexts> card_texts(const Tile& tile) {
    std::vector<const CanvasItem*> texts;
    for (const CanvasItem& item : tile.canvas->items())
        if (item.kind == CanvasItem::Kind::Text && !item.tag.empty()) texts.push_back(&item);
    std::vector<CardTexts> cards;
    // Writing i + 2 < size, not i < size - 2, avoids an unsigned wrap when there are fewer than
    // two texts. An incomplete group at the end is dropped: of seven texts, the seventh is left
    // out.
    for (std::size_t i = 0; i + 2 < texts.size(); i += 3) cards.push_back({texts[i], texts[i + 1], texts[i + 2]});
    return cards;
}

// Also run at a font DPI of 144 without scaling (see CMakeLists.txt).
TEST_F(TasksTest, CardTextsStayOnOneLineInsideTheCardAndNeverOverlap) {
    struct Fonts {
        std::int64_t title, time, count;
        Quad card;
    };
    const Fonts fonts[] = {
        {14, 8, 20, {276, 60, 12, 12}},   // the defaults
        {20, 20, 30, {200, 40, 12, 12}},  // the largest fonts on the smallest card
        {20, 20, 30, {320, 80, 1, 1}},
    };
    const std::string long_name = std::string(100'000, 'W');
    const std::vector<std::string> names = {
        "",
        "期末考试",
        "two\nlines",
        "tab\tand\x01control\x7f",
        long_name,
        std::string(16'000'000, 'x'),
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd right to left \u05e9\u05dc\u05d5\u05dd",
        std::string(1000, 'M'),
    };
    // The tag holds the index into names, so a card can be traced back to its name: "tag4" is the
    // 100,000 letter W. The days run from 12 to 19, which keeps every date valid.
    for (std::size_t i = 0; i < names.size(); ++i)
        store(names[i], "2024-03-" + std::to_string(12 + i), "tag" + std::to_string(i), "-99999");
    for (const Fonts& f : fonts) {
        SCOPED_TRACE(testing::Message() << "fonts " << f.title << "/" << f.time << "/" << f.count << ", card "
                                        << f.card[0] << " x " << f.card[1]);
        write_setting(*settings, key::title_scale, f.title);
        write_setting(*settings, key::time_scale, f.time);
        write_setting(*settings, key::count_scale, f.count);
        write_setting(*settings, key::task_geometry, f.card);
        auto tile = make_tile();
        first_drawing(*tile);
        const auto cards = card_texts(*tile);
        // Without this, a tile that drew nothing would pass, as the loop below would check no
        // card.
        ASSERT_FALSE(cards.empty());
        for (const CardTexts& c : cards) {
            SCOPED_TRACE(c.name->text.left(40).toStdString());
            for (const QChar ch : c.name->text) EXPECT_FALSE(ch.category() == QChar::Other_Control) << "a control";
            // Names up to 16,000,000 characters long are stored, but an item's text may hold at
            // most 1000 UTF-16 units.
            EXPECT_LE(c.name->text.size(), 1000);
            if (c.name->tag == "tag4") {
                EXPECT_TRUE(c.name->text.endsWith(QChar(0x2026))) << "cut with …";
            }
            // The card's top is worked out from its name, which sits a ninth of the card's height
            // below it: for a height of 60, about 6.7 px. This holds for each card without knowing
            // its row.
            const QRectF card(f.card[2], c.name->box.top() - f.card[1] / 9.0, f.card[0], f.card[1]);
            for (const CanvasItem* t : {c.name, c.date, c.count}) {
                // Half a pixel of slack allows for rounding. An empty name has nothing to place,
                // so its box is not checked.
                EXPECT_TRUE(t->text.isEmpty() || card.adjusted(-0.5, -0.5, 0.5, 0.5).contains(t->box))
                    << t->text.left(20).toStdString();
            }
            // Boxes that only share an edge do not count as intersecting in QRectF.
            EXPECT_FALSE(c.name->box.intersects(c.date->box));
            EXPECT_FALSE(c.name->box.intersects(c.count->box));
            EXPECT_FALSE(c.date->box.intersects(c.count->box));
        }
    }
    // The stored names are whole.
    for (const std::string& name : names) EXPECT_EQ(TaskRecord::from_value(db->get(name))->name, name);
}

// The count shrinks to the card's height as well as to its width, and the
// date to the room the count leaves it: at large fonts a short count would
// otherwise reach over the date below it, and a long date run under a wide
// count.
TEST_F(TasksTest, AtLargeFontsTheCountStaysInsideTheCardAndClearOfTheDate) {
    const struct {
        const char* what;
        std::int64_t title, time, count_scale;
        Quad card;
        const char* count;
    } cases[] = {
        {"the smallest card, one digit", 20, 20, 30, {200, 40, 12, 12}, "0"},
        {"the smallest card, two digits", 20, 20, 30, {200, 40, 12, 12}, "-3"},
        {"the largest card, one digit", 20, 20, 30, {320, 80, 1, 1}, "0"},
        {"the largest card, six digits", 20, 20, 30, {320, 80, 1, 1}, "-99999"},
        {"a tiny name, a large date, a wide count", 1, 20, 30, {200, 80, 12, 12}, "-99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_setting(*settings, key::title_scale, c.title);
        write_setting(*settings, key::time_scale, c.time);
        write_setting(*settings, key::count_scale, c.count_scale);
        write_setting(*settings, key::task_geometry, c.card);
        // The store is emptied for each case, so the one card drawn is always in the first place
        // and its top is the y of the card setting.
        db->clear();
        store("期末考试", "2024-03-16", "aaaaa", c.count);
        auto tile = make_tile();
        tile->tasks->show_all();
        const auto cards = card_texts(*tile);
        ASSERT_EQ(cards.size(), 1u);
        const CardTexts& t = cards[0];
        // For the card {200, 40, 12, 12} the top is 12 and the bottom 52, so the count may reach
        // from 11.5 to 52.5.
        const double top = static_cast<double>(c.card[3]), bottom = top + static_cast<double>(c.card[1]);
        EXPECT_GE(t.count->box.top(), top - 0.5);
        EXPECT_LE(t.count->box.bottom(), bottom + 0.5);
        EXPECT_FALSE(t.date->box.intersects(t.count->box)) << "the date under the count";
    }
}

// The order kept between redraws is read again whenever the rows held
// change: a write, a write the file refuses (taken back), a reload.
TEST_F(TasksTest, ARedrawFollowsEveryChangeOfTheRowsHeld) {
    store("five", "2024-03-16", "aaaaa", "5");
    store("minus two", "2024-03-09", "bbbbb", "-2");
    db->hold_rows();
    auto tile = make_tile();
    tile->tasks->show_all();
    ASSERT_EQ(names(*tile), (std::vector<std::string>{"minus two", "five"}));

    // Every record made here has the same date, and no recount runs after the write, so the order
    // follows the count passed in.
    const auto put = [&](const std::string& name, const std::string& count, const char* tag) {
        return Change::put(name, TaskRecord{name, "2024-03-16", count, kCardColor, tag, kTextColor}.to_value());
    };
    db->write({put("five", "-9", "aaaaa")});
    tile->tasks->show_all();
    EXPECT_EQ(names(*tile), (std::vector<std::string>{"five", "minus two"})) << "a count rewritten";
    // This write must be in the file before the lock below is taken, or it could be refused
    // together with the next one.
    ASSERT_TRUE(db->flush(std::chrono::seconds(10)));

    {
        StoreLock lock(dir.file("my_db.sqlite"));
        // Atomic because the outcome may be reported from another thread. The lock has to last
        // until that report, so the wait is inside this block.
        std::atomic<bool> refused{false};
        db->write({put("new", "-50", "ccccc"), Change::erase("minus two")},
                  [&](std::exception_ptr error) { refused = error != nullptr; });
        // Drawn before the file has answered: "new" with -50 leads "five" with -9, and "minus two"
        // is already gone.
        tile->tasks->show_all();
        EXPECT_EQ(names(*tile), (std::vector<std::string>{"new", "five"})) << "a write shown at once";
        ASSERT_TRUE(QTest::qWaitFor([&] { return refused.load(); }, 10000)) << "the locked file refused nothing";
    }
    // The batch is undone as a whole: the added record disappears and the erased one returns.
    tile->tasks->show_all();
    EXPECT_EQ(names(*tile), (std::vector<std::string>{"five", "minus two"})) << "a refused write taken back";

    // Another connection changes the file (as a restore of defaults does).
    {
        KeyValueStore other(dir.file("my_db.sqlite"), logger);
        other.remove("five");
    }
    // The removal was made past the rows held by db; reading them again is what brings it to the
    // drawing.
    db->reload_rows();
    tile->tasks->show_all();
    EXPECT_EQ(names(*tile), (std::vector<std::string>{"minus two"})) << "a reload";
}

TEST_F(TasksTest, ErrorRecordsShowANamesControlCharactersEscaped) {
    auto tile = make_tile();
    // The name contains a line break followed by text in the form of a log record. Written raw, it
    // would appear in the log as a record of its own.
    const std::string forged = "x\n2026-01-01 00:00:00,000 - main_window.cpp[line:1] - INFO: 后台退出\t\x01";
    const std::string shown = "'x\\n2026-01-01 00:00:00,000 - main_window.cpp[line:1] - INFO: 后台退出\\t\\x01'";
    {
        // With the file locked, the write fails once the 100 ms busy time-out is over, and the
        // error both reaches the caller and is logged.
        StoreLock lock(dir.file("my_db.sqlite"));
        EXPECT_THROW(tile->tasks->add_one(TaskRecord{forged, "2024-03-12", "1", kCardColor, "aaaaa", kTextColor}),
                     StoreError);
    }
    // Caught by hand, not with EXPECT_THROW, because the message itself is examined.
    try {
        tile->tasks->del_one(forged);
        ADD_FAILURE() << "no error for a name that is not stored";
    } catch (const MissingKeyError& e) {
        EXPECT_NE(std::string(e.what()).find(shown), std::string::npos) << e.what();
    }
    const std::string log = log_text();
    EXPECT_NE(log.find("SQLite error: database is locked; job queued by KeyValueStore::set(" + shown),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\n2026-01-01"), std::string::npos) << "a forged line";
}

TEST_F(TasksTest, ATileWithMoreCardsThanFitShowsTheNearestAndTellsHowManyMore) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int total = 1000;
    for (int i = 0; i < total; ++i) {
        char date[16];
        // Days stop at 28, so each is valid in every month, and the years run from 2025 to 2028.
        // Dates repeat: s84, s168 and s252 fall on 2025-01-01 like s0, which still comes first
        // because equal counts keep the store order.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", 2025 + i / 300, 1 + i % 12, 1 + i % 28);
        store("s" + std::to_string(i), date, "t" + std::to_string(i));
    }
    auto tile = make_tile();
    first_drawing(*tile);
    EXPECT_LE(tile->height(), area.height());
    EXPECT_TRUE(area.contains(tile->geometry())) << "moved up to fit";
    const auto all = texts(*tile);
    ASSERT_GE(all.size(), 4u) << "never blank";
    // Three texts for each card and one for the closing line: 31 texts mean 10 cards, and the line
    // must then tell of 990 more.
    const std::size_t cards = (all.size() - 1) / 3;
    EXPECT_EQ(all.back(), "还有 " + std::to_string(total - cards) + " 个日程");
    // The nearest first: 2025-01-01 is s0.
    EXPECT_EQ(all.front(), "s0");
    // Cards fill the tile: one more would not fit.
    EXPECT_GT(tile->height() + 72, area.height());
    // The line is white on the dark card colour, whatever shows through.
    const auto& items = tile->canvas->items();
    EXPECT_EQ(items.back().color, QColor(Qt::white));
    // The closing line has a shape of its own, drawn just before its text.
    EXPECT_EQ(items[items.size() - 2].fill, QColor(QString::fromLatin1(kCardColor)));

    // A click on the line asks for the list of all schedules; a double-click
    // too (its first click already did); a drag from it only moves the tile.
    int asked = 0;
    QObject::connect(tile.get(), &Tile::all_tasks_requested, [&] { ++asked; });
    const QPoint line = items.back().box.center().toPoint();
    const QPoint card = items.front().path.boundingRect().center().toPoint();
    // The mouse releases store the tile's place and report it on standard output; the capture only
    // keeps that out of the test's output.
    testing::internal::CaptureStdout();
    QTest::mouseClick(tile->canvas, Qt::LeftButton, {}, card);
    EXPECT_EQ(asked, 0) << "a click on a card";
    QTest::mouseClick(tile->canvas, Qt::LeftButton, {}, line);
    EXPECT_EQ(asked, 1);
    QTest::mousePress(tile->canvas, Qt::LeftButton, {}, line);
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, line);
    QTest::mouseDClick(tile->canvas, Qt::LeftButton, {}, line);
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, line);
    // From 1 to 3: the first click of the pair asks once and the double-click once more.
    EXPECT_EQ(asked, 3);
    // The tile follows the pointer: the release is on the same point of the
    // canvas, 40 px further on the screen.
    const QPoint before = tile->pos();
    QTest::mousePress(tile->canvas, Qt::LeftButton, {}, line);
    QTest::mouseMove(tile->canvas, line + QPoint(40, 0));
    ASSERT_EQ(tile->pos(), before + QPoint(40, 0));
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, line);
    testing::internal::GetCapturedStdout();
    // Still 3, although press and release hit the same canvas point: the tile has moved, so this
    // was a drag.
    EXPECT_EQ(asked, 3);
}

}  // namespace
