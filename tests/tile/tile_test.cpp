#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/log_macros.h"
#include "tile/clock_notice.h"
#include "tile/midnight_watch.h"
#include "tile_fixture.h"

namespace {

using TileTest = TileFixture;

void send(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void press(QWidget* w, QPoint global) { send(w, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton); }
void move(QWidget* w, QPoint global) { send(w, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* w, QPoint global) { send(w, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton); }

// A press on the canvas 10 px inside the tile, a move by delta, a release there.
std::string drag(Tile& tile, QPoint delta) {
    const QPoint from = tile.geometry().topLeft() + QPoint(10, 10);
    testing::internal::CaptureStdout();
    press(tile.canvas, from);
    move(tile.canvas, from + delta);
    release(tile.canvas, from + delta);
    // The place is queued for the store; its outcome is told once it is done.
    EXPECT_TRUE(tile.mysetting_dict->flush(std::chrono::seconds(30))) << "the queued write never finished";
    return testing::internal::GetCapturedStdout();
}

// A card of the canvas is its shape and the texts after it with its tag: an
// untagged decoration and the line of the schedules left out, drawn after
// the last card, are not read as part of it.
TEST(TileCanvasCards, ACardIsItsShapeAndTheTextsOfItsTag) {
    TileCanvas canvas;
    QPainterPath box;
    box.addRect(12, 12, 276, 60);
    const auto text = [&](const QString& t, const std::string& tag) {
        canvas.add_text({20, 20}, TextAnchor::NorthWest, t, QFont(), Qt::white, Qt::AlignLeft, tag);
    };
    canvas.add_shape(box, Qt::black, Qt::black, 1, "aaaaa");
    text("期末考试", "aaaaa");
    text("2027-01-15", "aaaaa");
    text("30天", "aaaaa");
    canvas.add_shape(box.translated(0, 72), Qt::black, Qt::black, 1, "");
    text("装饰", "");
    canvas.add_shape(box.translated(0, 144), Qt::black, Qt::black, 1, kMoreTag);
    text("还有 5 个日程", kMoreTag);
    const std::vector<CanvasCard> cards = canvas.cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].name(), QStringLiteral("期末考试, 2027-01-15, 30天"));
    EXPECT_FALSE(cards[0].is_more_line());
    EXPECT_EQ(cards[1].name(), QStringLiteral("还有 5 个日程"));
    EXPECT_TRUE(cards[1].is_more_line());
}

Quad stored_geometry(KeyValueStore& settings) { return std::get<Quad>(settings.get(key::tile_geometry).at(0)); }

TEST_F(TileTest, ADragSnapsOnlyWithAutoMarginAndStoresThePlace) {
    auto tile = make_tile();  // auto margin on, offset 3 (the defaults)
    tile->run_relay_now();
    ASSERT_EQ(tile->geometry(), QRect(20, 20, 300, 84));
    const int right = tile->work_width;
    const int bottom = tile->work_height;

    // Beyond the right and the bottom bound: snapped inside, 3 px from them.
    EXPECT_EQ(drag(*tile, {right, bottom}), "写入数据库成功\n");
    const Quad snapped{300, 84, right - 300 - 3, bottom - 84 - 3};
    EXPECT_EQ(stored_geometry(*settings), snapped);
    EXPECT_EQ(tile->geometry(), QRect(snapped[2], snapped[3], 300, 84));

    // Off at run time: the next drag left of 0 stays where it was dropped.
    tile->modify_auto_margin(0);
    drag(*tile, {static_cast<int>(-snapped[2] - 50), 0});
    EXPECT_EQ(stored_geometry(*settings), (Quad{300, 84, -50, snapped[3]}));
    EXPECT_EQ(tile->x(), -50);

    // On again with another offset: a click alone snaps it back inside.
    tile->modify_auto_margin(1);
    tile->modify_offset(7);
    drag(*tile, {0, 0});
    EXPECT_EQ(stored_geometry(*settings), (Quad{300, 84, 7, snapped[3]}));
}

// The tile keeps its place: a release stores it, then moves there.
TEST_F(TileTest, ReleaseWritesThePlaceFirst) {
    auto tile = make_tile(tile_window_options(Quad{300, 84, 20, 20}, 1, 0, 0));
    tile->drag_press({30, 30});
    testing::internal::CaptureStdout();
    tile->drag_release({130, 20});
    // The write is queued; its outcome is told once the store has done it.
    ASSERT_TRUE(settings->flush(std::chrono::seconds(30))) << "the queued write never finished";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "写入数据库成功\n");
    EXPECT_EQ(stored_geometry(*settings), (Quad{300, 84, 120, 10}));
    EXPECT_EQ(tile->pos(), QPoint(120, 10));
}

TEST_F(TileTest, CloseRequestsFromOutsideAreRefusedButTheProgramsOwnCloseEndsIt) {
    auto tile = make_tile();
    first_drawing(*tile);
    ASSERT_TRUE(tile->isVisible());
    const auto refusals = [&] {
        const std::string log = log_text();
        std::size_t n = 0;
        for (std::size_t at = log.find("the tile stays open"); at != std::string::npos;
             at = log.find("the tile stays open", at + 1))
            ++n;
        return n;
    };
    // Alt+F4, the window manager's close, WM_CLOSE: each reaches the tile's
    // platform window as a close event from the system.
    for (int i = 1; i <= 2; ++i) {
        QEvent close(QEvent::Close);
        QCoreApplication::sendEvent(tile->windowHandle(), &close);
        EXPECT_FALSE(close.isAccepted());
        EXPECT_TRUE(tile->isVisible());
        EXPECT_EQ(refusals(), static_cast<std::size_t>(i)) << "one record per refused request";
    }
    // The program's own ending closes every window it has.
    EXPECT_TRUE(tile->close());
    EXPECT_FALSE(tile->isVisible());
    EXPECT_EQ(refusals(), 2u);
}

TEST_F(TileTest, AutoMarginOffAtConstructionStillDragsAndSnapsWhenTurnedOn) {
    write_setting(*settings, key::tile_auto_margin, std::int64_t{0});
    auto tile = make_tile();
    EXPECT_FALSE(tile->has_window_bindings());
    drag(*tile, {-100, -100});
    EXPECT_EQ(stored_geometry(*settings), (Quad{300, 84, -80, -80}));
    tile->modify_auto_margin(1);
    drag(*tile, {0, 0});
    EXPECT_EQ(stored_geometry(*settings), (Quad{300, 84, 3, 3}));
}

TEST_F(TileTest, UnderAcrylicADragShowsGreyWithoutTheEffect) {
    auto tile = make_tile();
    const QPoint at = tile->geometry().topLeft() + QPoint(5, 5);
    EXPECT_EQ(tile->window_effect->policy().AccentState, 4u);
    testing::internal::CaptureStdout();
    press(tile->canvas, at);
    EXPECT_EQ(tile->canvas->palette().color(QPalette::Window), QColor("#bebebe"));
    EXPECT_EQ(tile->window_effect->policy().AccentState, 0u);
    release(tile->canvas, at);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tile->canvas->palette().color(QPalette::Window), QColor(0, 0, 0, 0)) << "see-through black";
    EXPECT_EQ(tile->window_effect->policy().AccentState, 4u);

    // Under Aero nothing changes during a drag.
    tile->queue->post("update_theme_Aero");
    tile->run_relay_now();
    press(tile->canvas, at);
    EXPECT_EQ(tile->canvas->palette().color(QPalette::Window), QColor(0, 0, 0, 0));
    EXPECT_EQ(tile->window_effect->policy().AccentState, 3u);
    testing::internal::CaptureStdout();
    release(tile->canvas, at);
    testing::internal::GetCapturedStdout();
}

// Writes down which native window each effect is handed to.
class WindowsSeen : public CompositionBackend {
public:
    explicit WindowsSeen(std::vector<std::pair<NativeWindow, std::uint32_t>>* seen) : seen_(seen) {}
    void apply(NativeWindow window, const WINDOWCOMPOSITIONATTRIBDATA& data) override {
        seen_->emplace_back(window, data.Data->AccentState);
    }

private:
    std::vector<std::pair<NativeWindow, std::uint32_t>>* seen_;
};

// QWidget::destroy, which is protected: lets the native window go as a
// platform may when a window flag changes.
struct NativeWindowDropper : QWidget {
    using QWidget::destroy;
};

TEST_F(TileTest, AfterATopmostChangeTheEffectIsOnTheTilesNativeWindow) {
    for (const char* theme : {"Acrylic", "Aero"}) {
        SCOPED_TRACE(theme);
        write_setting(*settings, key::tile_theme_name, std::string(theme));
        auto tile = make_tile();
        std::vector<std::pair<NativeWindow, std::uint32_t>> seen;
        tile->window_effect = std::make_unique<WindowEffect>(std::make_unique<WindowsSeen>(&seen));
        const std::uint32_t state = theme == std::string("Acrylic") ? 4u : 3u;
        for (const char* message : {"cancel_window_top", "set_window_top"}) {
            SCOPED_TRACE(message);
            const NativeWindow before = tile->winId();
            void (QWidget::*destroy)(bool, bool) = &NativeWindowDropper::destroy;
            (tile.get()->*destroy)(true, true);
            seen.clear();
            tile->queue->post(message);
            tile->run_relay_now();
            const NativeWindow now = tile->winId();
            ASSERT_NE(now, before) << "a new native window";
            EXPECT_EQ(tile->native_window(), now);
            EXPECT_EQ(seen, (std::vector<std::pair<NativeWindow, std::uint32_t>>{{now, state}}));
        }
    }
}

TEST_F(TileTest, ThemeAndTransparencyFromTheStore) {
    write_setting(*settings, key::tile_transparent, std::int64_t{1});
    auto tile = make_tile();
    ACCENT_POLICY p = tile->window_effect->policy();
    EXPECT_EQ(p.AccentState, 4u);
    EXPECT_EQ(p.GradientColor, 0u);

    tile->modify_transparent(0);
    EXPECT_EQ(tile->window_effect->policy().GradientColor, 65793u);

    write_setting(*settings, key::tile_theme_name, std::string("Aero"));
    auto aero = make_tile();
    EXPECT_EQ(aero->window_effect->policy().AccentState, 3u);
    aero->modify_transparent(1);  // removed and applied again: still aero
    EXPECT_EQ(aero->window_effect->policy().AccentState, 3u);
    EXPECT_EQ(aero->theme_name(), "Aero");
}

TEST_F(TileTest, RelayHandlesMessagesInPostingOrderAndDropsUnknownOnes) {
    store("one", "2024-03-12", "aaaaa");
    auto tile = make_tile();
    EXPECT_TRUE(tile->canvas->items().empty()) << "no cards before the first relay run";
    // The initialisation thread posts show_all_tasks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->queue->empty(); }, 5000));
    tile->queue->post("cancel_window_top");
    tile->queue->post("no_such_message");
    tile->queue->post("update_theme_Aero");
    tile->run_relay_now();

    EXPECT_EQ(tile->canvas->items().size(), 4u);
    EXPECT_FALSE(tile->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(tile->theme_name(), "Aero");
    EXPECT_TRUE(tile->queue->empty());
    const std::string log = log_text();
    std::size_t at = 0;
    for (const char* m :
         {"INFO: show_all_tasks", "INFO: cancel_window_top", "INFO: no_such_message", "INFO: update_theme_Aero"}) {
        const std::size_t found = log.find(m, at);
        ASSERT_NE(found, std::string::npos) << m << " logged, in order";
        at = found;
    }

    tile->queue->post("set_window_top");
    tile->run_relay_now();
    EXPECT_TRUE(tile->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(tile->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The work area of the one offscreen screen.
QRect work_area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST_F(TileTest, ATileOnNoWorkAreaAtStartIsBroughtBackAndStored) {
    const QRect area = work_area();
    struct Case {
        const char* what;
        Quad stored;
        QRect want;  // after the first drawing (one card)
        Quad want_stored;
    };
    const Case cases[] = {
        {"far off every screen (a monitor unplugged): into the nearest corner",
         {300, 156, 9000, 9000},
         {area.right() + 1 - 300, area.bottom() + 1 - 156, 300, 84},
         {300, 156, area.right() + 1 - 300, area.bottom() + 1 - 156}},
        {"partly on the screen: left alone", {300, 84, -250, 10}, {-250, 10, 300, 84}, {300, 84, -250, 10}},
        // Thirteen cards snapped to the bottom, twelve deleted since: the place
        // suited 948 px, the one card drawn there is wholly above the screen.
        {"a tall tile's place, one card drawn there: down to the top edge",
         {300, 948, 20, -151},
         {20, area.top(), 300, 84},
         {300, 84, 20, area.top()}},
        // Beyond what a window can take, the place is held at a million pixels
        // out (up and to the right), not wrapped to wherever the cast lands.
        {"a damaged store, trillions of pixels out: into the top right corner",
         {300, 156, 5'000'000'000'000, -5'000'000'000'000},
         {area.right() + 1 - 300, area.top(), 300, 84},
         {300, 156, area.right() + 1 - 300, area.top()}},
    };
    store("one", "2024-03-12", "aaaaa");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_setting(*settings, key::tile_geometry, c.stored);
        auto tile = make_tile();
        first_drawing(*tile);
        EXPECT_EQ(tile->geometry(), c.want);
        EXPECT_EQ(stored_geometry(*settings), c.want_stored);
    }
}

TEST_F(TileTest, ATileShrunkOffTheScreenWhileRunningIsBroughtBackAndStored) {
    const QRect area = work_area();
    for (int i = 0; i < 13; ++i) store("s" + std::to_string(i), "2024-03-12", "t" + std::to_string(i));
    write_setting(*settings, key::tile_geometry, Quad{300, 948, 20, area.bottom() + 1 - 948});
    auto tile = make_tile();
    first_drawing(*tile);
    // Stored when the tile was drawn taller than it is now drawn (it never
    // is taller than the work area any more).
    ASSERT_EQ(tile->geometry().topLeft(), QPoint(20, area.bottom() + 1 - 948));
    ASSERT_LE(tile->height(), area.height());

    // "删除全部", then one new schedule.
    tile->tasks->del_all();
    tile->tasks->refresh_tasks();
    EXPECT_TRUE(tile->geometry().intersects(area)) << "the empty tile is on screen";
    EXPECT_EQ(tile->geometry(), QRect(20, area.top(), 300, 84));
    EXPECT_EQ(stored_geometry(*settings), (Quad{300, 84, 20, area.top()}));
    tile->tasks->add_one(TaskRecord{"new", "2024-03-12", "1", kCardColor, "nnnnn", kTextColor});
    tile->tasks->refresh_tasks();
    EXPECT_EQ(tile->geometry(), QRect(20, area.top(), 300, 84));
    EXPECT_NE(log_text().find("is on no screen"), std::string::npos);
}

TEST_F(TileTest, ABusyStoreFailsADoubleClickAndTheMidnightRecountButNotTheProgram) {
    store("exam", "2024-03-20", "aaaaa");
    int opened = 0;
    auto tile = make_tile();
    QObject::connect(tile.get(), &Tile::edit_requested, [&] { ++opened; });
    first_drawing(*tile);
    const QPoint card(150, 12 + 30);
    const auto double_click = [&] {
        QTest::mousePress(tile->canvas, Qt::LeftButton, {}, card);
        QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, card);
        QTest::mouseDClick(tile->canvas, Qt::LeftButton, {}, card);
        QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, card);
    };
    const auto stored_count = [&] { return TaskRecord::from_value(db->get("exam"))->count; };
    ASSERT_EQ(stored_count(), "9");

    std::string errors;
    {
        // Another process holds the schedules file past the busy time-out.
        StoreLock lock(dir.file("my_db.sqlite"));
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(double_click());
        clock.t = make_local_time(2024, 3, 11, 0, 0, 1);
        EXPECT_NO_THROW(tile->midnight_watch->check());
        errors = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(opened, 0);
    EXPECT_NE(errors.find("修改日程: database is locked"), std::string::npos) << errors;
    EXPECT_NE(errors.find("按新日期重新计算天数: database is locked"), std::string::npos) << errors;
    EXPECT_NE(log_text().find("ERROR: SQLite error: database is locked"), std::string::npos);
    // Kept in the tile's log too, where a program without a console keeps it.
    EXPECT_NE(log_text().find("ERROR: 修改日程: database is locked"), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("ERROR: 按新日期重新计算天数: database is locked"), std::string::npos) << log_text();
    EXPECT_TRUE(tile->isVisible());

    // The lock gone, both work again; the recount is tried at the next check.
    double_click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(stored_count(), "9");
    tile->midnight_watch->check();
    EXPECT_EQ(stored_count(), "8");
    EXPECT_EQ(texts(*tile).at(2), "9天");
}

TEST_F(TileTest, TheBackgroundIsSeeThroughAndTheCardsOpaque) {
    store("one", "2024-03-12", "aaaaa");
    // A record may carry a card colour of its own.
    db->set("two", TaskRecord{"two", "2024-03-13", "0", "#204060", "bbbbb", kTextColor}.to_value());
    auto tile = make_tile();
    first_drawing(*tile);
    // A window with an alpha channel (the end-to-end test sees its depth of 32
    // bits on X11), on which the background is painted with no alpha at all.
    EXPECT_TRUE(tile->testAttribute(Qt::WA_TranslucentBackground));
    struct Case {
        const char* what;
        QPoint at;
        QColor want;
    };
    const Case cases[] = {
        {"left margin", {5, 40}, QColor(0, 0, 0, 0)},
        {"gap between the cards", {150, 12 + 60 + 6}, QColor(0, 0, 0, 0)},
        {"below the last card", {150, 156 - 3}, QColor(0, 0, 0, 0)},
        {"middle of the first card", {150, 12 + 30}, QColor(8, 8, 8)},
        {"middle of the second card, in its own colour", {150, 84 + 30}, QColor(0x20, 0x40, 0x60)},
    };
    const QImage canvas = tile->canvas->grab().toImage();
    ASSERT_EQ(canvas.size(), QSize(300, 156));
    ASSERT_TRUE(canvas.hasAlphaChannel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(canvas.pixelColor(c.at), c.want);
    }

    // The grey of a drag under Acrylic is opaque.
    press(tile->canvas, tile->geometry().topLeft() + QPoint(5, 40));
    EXPECT_EQ(tile->canvas->grab().toImage().pixelColor(5, 40), QColor("#bebebe"));
    testing::internal::CaptureStdout();
    release(tile->canvas, tile->geometry().topLeft() + QPoint(5, 40));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(tile->canvas->grab().toImage().pixelColor(5, 40).alpha(), 0);
}

TEST_F(TileTest, CountsAreRecomputedWhenTheDateChanges) {
    clock.t = make_local_time(2024, 3, 10, 23, 59, 30);
    store("tomorrow", "2024-03-11", "aaaaa");
    auto tile = make_tile();
    tile->run_relay_now();
    tile->tasks->show_all();
    EXPECT_EQ(texts(*tile).at(2), "1天");

    // The same day: no recount, which would put "0" back in place of this.
    store("tomorrow", "2024-03-11", "aaaaa", "7");
    clock.t = make_local_time(2024, 3, 10, 23, 59, 59);
    tile->midnight_watch->check();
    EXPECT_EQ(TaskRecord::from_value(db->get("tomorrow"))->count, "7");
    EXPECT_EQ(texts(*tile).at(2), "1天");

    clock.t = make_local_time(2024, 3, 11, 0, 0, 1);
    tile->midnight_watch->check();
    EXPECT_EQ(TaskRecord::from_value(db->get("tomorrow"))->count, "-1");
    EXPECT_EQ(texts(*tile).at(2), "0天");
}

TEST(MidnightWatch, ArmsForJustAfterTheNextMidnight) {
    struct Case {
        const char* what;
        LocalTime now;
        int want;
    };
    const Case cases[] = {
        {"half a second before", make_local_time(2024, 3, 10, 23, 59, 59, 500000), 1500},
        {"59 minutes before", make_local_time(2024, 3, 10, 23, 1), 59 * 60'000 + 1000},
        {"noon: an hour, not across a daylight-saving change", make_local_time(2024, 3, 10, 12), 3600'000},
        {"right at midnight: an hour", make_local_time(2024, 3, 11), 3600'000},
        {"40 s before the year's end", make_local_time(2024, 12, 31, 23, 59, 20), 41000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MidnightWatch::interval_ms(c.now), c.want);
    }
}

TEST(MidnightWatch, CallsOnceForEachChangeOfDateEitherWayAndRetriesAFailure) {
    FakeClock clock{make_local_time(2024, 3, 10, 22)};
    int calls = 0;
    bool succeed = true;
    MidnightWatch watch(clock.fn(), [&] {
        ++calls;
        return succeed;
    });
    EXPECT_EQ(watch.armed_ms(), 3600'000);
    watch.check();
    EXPECT_EQ(calls, 0);
    clock.t = make_local_time(2024, 3, 11, 0, 0, 1);  // past midnight
    watch.check();
    EXPECT_EQ(calls, 1);
    watch.check();
    EXPECT_EQ(calls, 1);
    clock.t = make_local_time(2024, 3, 13, 9);  // woke from a long sleep
    watch.check();
    EXPECT_EQ(calls, 2);
    clock.t = make_local_time(2024, 3, 12, 23);  // the zone moved west
    watch.check();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(watch.armed_ms(), 3600'000);

    // A failed recount is tried again a minute later, not tomorrow.
    succeed = false;
    clock.t = make_local_time(2024, 3, 13, 8);
    watch.check();
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(watch.armed_ms(), 60000);
    succeed = true;
    watch.check();
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(watch.armed_ms(), 3600'000);
}

#ifdef __linux__
// A new time zone sets no clock: the watch follows the zone file itself, at
// once, not at its hourly look.
TEST(MidnightWatch, FollowsANewTimeZoneAtOnce) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const fs::path& zone)> change;
    };
    const Case cases[] = {
        {"the zone file replaced by a link renamed over it",
         [](const fs::path& zone) {
             fs::create_symlink("/usr/share/zoneinfo/America/Los_Angeles", zone.parent_path() / "localtime.new");
             fs::rename(zone.parent_path() / "localtime.new", zone);
         }},
        {"the zone file removed", [](const fs::path& zone) { fs::remove(zone); }},
        {"the zone file made a link to a missing zone",
         [](const fs::path& zone) {
             fs::remove(zone);
             fs::create_symlink("/usr/share/zoneinfo/No/Such_Zone", zone);
         }},
        {"the zone file rewritten in place", [](const fs::path& zone) { std::ofstream(zone) << "TZif2"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir etc;
        const fs::path zone = etc.path() / "localtime";
        std::ofstream(zone) << "TZif";
        FakeClock clock{make_local_time(2024, 3, 11, 2)};
        int calls = 0;
        MidnightWatch watch(
            clock.fn(),
            [&] {
                ++calls;
                return true;
            },
            nullptr, {}, zone.string());
        // The zone moved west: the date is a day back.
        clock.t = make_local_time(2024, 3, 10, 18);
        c.change(zone);
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000)) << calls;
    }
}
#endif

TEST(ClockNotice, FiresAtTheMomentItExpectsOnTheWallClock) {
    QObject owner;
    int fired = 0;
    ClockNotice* notice = make_clock_notice(&owner, [&] { ++fired; });
    notice->expect(std::chrono::milliseconds{20});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
}

#ifdef __linux__
TEST(ClockNotice, AWaitTheSystemRefusesIsLogged) {
    TempDir dir;
    const Logger logger = make_file_logger(dir.file("notice.log"));
    QObject owner;
    ClockNotice* notice = make_clock_notice(
        &owner, [] {}, logger);
    // A moment before 1970, which the wall-clock timer does not take.
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    notice->expect(-since_epoch - std::chrono::hours{24});
    logger->flush();
    const std::string log = read_file(dir.file("notice.log"));
    EXPECT_NE(log.find("- ERROR: 时钟变化通知: timerfd_settime: "), std::string::npos) << log;
}
#endif

}  // namespace
