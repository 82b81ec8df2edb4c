// The main window as a user drives it: loading (first run, later run, a store
// that cannot be opened), the Home tab's theme rebuild, the Control tab's
// sliders, the Other tab's check buttons, margin field and autostart, and the
// close button without a tray.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/about_tab.h"
#include "app/autostart.h"
#include "app/check_button.h"
#include "app/control_tab.h"
#include "app/home_tab.h"
#include "app/lazy_tab.h"
#include "app/margin_spin_box.h"
#include "app/other_tab.h"
#include "app/scale_frame.h"
#include "app/wait_window.h"
#include "common/gui_call.h"
#include "common/log.h"
#include "common/program_dir.h"
#include "dialogs/ask_window.h"
#include "dialogs/new_task_window.h"
#include "store/backups.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_record.h"
#include "support/temp_dir.h"
#include "tile/repeat_rules.h"
#include "tile/tile.h"
#include "tile/tile_fixture.h"
#include "tray/recording_backend.h"
#include "tray/sys_tray_icon.h"
#include "tray/win_messages.h"

namespace {

// Every message waiting in a tile's queue except the tile's own first one.
std::vector<std::string> drain(RelayQueue& queue) {
    // Taking empties the queue, so a second call returns just what was posted since the first.
    // Tests call it once after start() to throw away what loading posted, then again after an
    // action to see exactly what that action posted, in order.
    std::vector<std::string> out;
    while (auto m = queue.take()) {
        if (*m != "show_all_tasks") out.push_back(*m);
    }
    return out;
}

// A tab with its controls made, as they are once the user first turns to it.
template <class T>
T* made(T* tab) {
    // For a null tab, or one that is not a LazyTab, the cast gives null and the tab is handed back
    // untouched, so callers can wrap a tab of either kind.
    if (auto* lazy = qobject_cast<LazyTab*>(tab)) lazy->build_now();
    return tab;
}

// A control of a tab by its object name; a missing one fails the test.
template <class T>
T* control(QWidget* tab, const char* name) {
    // The page has to be built before the search, because a LazyTab has no child widgets until
    // then. A missing control throws instead of using ASSERT, which works only in functions
    // returning void; GoogleTest catches the exception and fails the running test, so callers can
    // use the result without a null check.
    made(tab);
    T* found = tab ? tab->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    if (!found) throw std::runtime_error(std::string("no control named ") + name);
    return found;
}

// Gives a test its own temporary program folder and log file, so stores, backups and log records
// of one test are not seen by the next. No window exists until build() or start() is called; files
// that should be there at the start have to be written before that.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Goes before a window is built. Tests that build several windows in a loop repeat this
        // call after taking each window down.
        gui_call_reset();
        set_program_dir(dir.str());
        logger = make_file_logger(log_path());
    }
    void TearDown() override {
        // The window goes first, while the folder and the logger it was given still exist. Widgets
        // handed to deleteLater would otherwise wait for an event loop that is no longer running,
        // so their deletion is forced here; leftovers could turn up in the next test's search
        // through the top-level widgets.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string log_path() const { return dir.file("test.log"); }
    std::string log_text() const {
        // The logger may still hold records in memory, so they are pushed to the file before it is
        // read. The file belongs to the whole test: after several windows it contains the records
        // of them all.
        flush_log(logger);
        return read_file(log_path());
    }

    // Builds the window (no tray) and does not wait for loading.
    MainWindow& build() {
        WindowOptions options;
        options.title = "Tessly";
        options.width = 499;
        options.height = 466;
        // The new window is constructed before the assignment destroys an earlier one, so for a
        // moment both would exist. Loops that start more than once therefore call window.reset()
        // first.
        window = std::make_unique<MainWindow>("1.2", dir.file("favicon.ico"), logger, dir.str(), options, false);
        return *window;
    }

    // Builds the window and lets loading finish, without waiting for the
    // relay's first second.
    MainWindow& start() {
        // The order matters: the loading thread has to finish before relay_now handles the
        // messages it queued, and that relay run is what makes the tile. Afterwards loading_done()
        // holds even when a store could not be opened, in which case tile() is null. EXPECT is
        // used because a function that returns a value cannot use ASSERT.
        MainWindow& w = build();
        w.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.initialization_finished(); }, 20000));
        w.relay_now();
        EXPECT_TRUE(w.loading_done());
        return w;
    }

    // A settings file holding the defaults with some of them changed.
    void store_settings(const std::vector<std::pair<std::string, Item>>& changes) {
        // To be called while no window has the file open. The store object is gone when the
        // function returns, so the window opens a closed file. Because the file then exists, the
        // next start is a later run, not a first one. Rewritten keys move behind the untouched
        // ones in the store's order.
        KeyValueStore settings(settings_store_path(dir.str()), logger);
        write_defaults(settings);
        for (const auto& [key, item] : changes) write_setting(settings, key, item);
    }

    // Reads through the store the window has open, so it needs a window whose loading has opened
    // the settings. A setting is kept as a list with its value in the first place; callers pick
    // the type with std::get, which throws if the stored type is another one.
    Item stored(const char* key) { return window->mysetting_dict()->get(key).at(0); }

    QTabWidget* tabs() { return window->findChild<QTabWidget*>(); }

    // A slider of the Control tab by its name (`title_scale` …).
    ScaleFrame* scale(const char* name) { return control<ScaleFrame>(window->tab<ControlTab>(), name); }
    // A box of the Home tab by its title ("界面主题" …).
    QComboBox* combo(const char* title) { return control<QComboBox>(window->tab<HomeTab>(), title); }
    // A check button of the Other tab by the key it shows (`tile_top` …).
    CheckButton* check(const char* name) { return control<CheckButton>(window->tab<OtherTab>(), name); }
    // The field carries the settings key as its object name, unlike the Home tab's boxes, which
    // are found by their titles.
    MarginSpinBox* margin_field() {
        return control<MarginSpinBox>(window->tab<OtherTab>(), key::tile_auto_margin_length);
    }

    // Members are destroyed in reverse order, so the window goes before the logger and the folder.
    // Keep the window last.
    TempDir dir;
    Logger logger;
    std::unique_ptr<MainWindow> window;
};

// A store damaged on the disk (a bad sector) is not a dead end: the start
// offers its newest good copy, saying from when, and on "确认" puts it in place,
// keeping the damaged file beside it.
// The schedules file with one schedule, a good copy of it from 2027-01-01
// 09:30, then damaged on the disk. Returns the damaged file's bytes.
std::string damaged_schedules_with_a_good_copy(const std::string& dir, const Logger& logger) {
    {
        // The inner block closes the store before the backup is taken, and the backup is taken
        // before the damage is done; in another order the copy would be missing the schedule or
        // would itself be damaged.
        KeyValueStore tasks(task_store_path(dir), logger);
        const TaskRecord exam{"考试", "2030-6-7", "0", kCardColor, "abcde", kTextColor};
        tasks.set(exam.name, exam.to_value());
    }
    back_up_daily(dir, logger, make_local_time(2027, 1, 1, 9, 30));
    {
        // Opening with in and out keeps the existing content, where out alone would empty the
        // file. The 64 bytes written at offset 4096 lie behind the 100-byte header at the start of
        // an SQLite file, so the file still begins like a database while its content is broken.
        std::fstream f(task_store_path(dir), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        f.write(std::string(64, '\xA5').data(), 64);
    }
    return read_file(task_store_path(dir));
}

// The question the start asks about a damaged store, once it is shown.
AskRestoreWindow* offered_copy() {
    // The question comes up while loading is under way, so the event loop is run for up to 20
    // seconds until it is visible. On a timeout the result is null and the failure is already
    // recorded; callers still need an ASSERT before they use the pointer.
    AskRestoreWindow* offer = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<AskRestoreWindow*>(top); a && a->isVisible()) offer = a;
            return offer != nullptr;
        },
        20000))
        << "no offer";
    return offer;
}

TEST_F(MainWindowTest, ADamagedStoreAtStartIsOfferedItsNewestGoodCopy) {
    // With a settings file in place the start is not a first run, and the schedules file is the
    // one thing wrong with the folder.
    store_settings({});
    const std::string damaged = damaged_schedules_with_a_good_copy(dir.str(), logger);
    MainWindow& w = build();
    AskRestoreWindow* offer = offered_copy();
    ASSERT_NE(offer, nullptr);
    // The wait window, asked for before, never comes up over the question.
    w.relay_now();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<WaitWindow*>(top) && top->isVisible()) << "the wait window covers the question";
    EXPECT_EQ(offer->windowTitle(), QStringLiteral("修复数据文件"));
    const QString question = offer->label->text();
    EXPECT_TRUE(question.contains("my_db.sqlite") && question.contains("2027-01-01 09:30")) << question.toStdString();
    // A screen reader should hear the question once. The window has the role of an alert, its
    // label carries the text, and the window's own description stays empty so the same words are
    // not read a second time.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(offer);
    EXPECT_EQ(reader->role(), QAccessible::AlertMessage);
    // Said once, by its label.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(offer->label)->text(QAccessible::Name), question);
    EXPECT_TRUE(reader->text(QAccessible::Description).isEmpty());
    // By keyboard: from "取消", where the focus starts, to "确认".
    EXPECT_TRUE(offer->cancel_button->hasFocus() || QApplication::focusWidget() == nullptr);
    // The focus check before this accepts no focus at all, since a window that the desktop has not
    // activated has none. The button is then focused explicitly, and the space bar presses it.
    offer->ok_button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(offer->ok_button, Qt::Key_Space);
    // Loading stands still until the question is answered, so it can finish only after the key
    // press. The relay run then makes the tile from the restored file, whose one schedule is the
    // one in the copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.initialization_finished(); }, 20000));
    w.relay_now();
    ASSERT_NE(w.tile(), nullptr);
    EXPECT_EQ(w.mydb_dict()->keys(), std::vector<std::string>{"考试"});
    bool kept = false;
    // The kept file's name goes on after the prefix, so the folder is searched for a name that
    // starts with it; rfind with position 0 matches nowhere but at the start. The bytes are
    // compared too, because a file of the right name with repaired or cut content would not be the
    // damaged one.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        kept = kept ||
               (e.path().filename().string().rfind("my_db.sqlite.damaged-", 0) == 0 && read_file(e.path()) == damaged);
    EXPECT_TRUE(kept) << "the damaged file is not kept beside it";
}

// Closed by its title bar, the question is answered no: the start goes on with
// the file as it is, which stays in its place.
TEST_F(MainWindowTest, ADamagedStoreWhoseOfferIsClosedIsLoadedAsItIs) {
    store_settings({});
    const std::string damaged = damaged_schedules_with_a_good_copy(dir.str(), logger);
    MainWindow& w = build();
    AskRestoreWindow* offer = offered_copy();
    ASSERT_NE(offer, nullptr);
    // Closing without a choice has to count as an answer. If it did not, the loading thread would
    // go on waiting and the wait on the next line would run out.
    offer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.initialization_finished(); }, 20000)) << "the start waits for an answer";
    w.relay_now();
    // Compared byte for byte with what was read straight after the damage: answering no neither
    // repairs nor rewrites the schedules file. The loop then makes sure no copy was set aside
    // either.
    EXPECT_EQ(read_file(task_store_path(dir.str())), damaged);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().rfind("my_db.sqlite.damaged-", 0), 0u) << e.path();
}

TEST_F(MainWindowTest, FirstRunWritesTheDefaultsLogsThemAndKeepsExistingTasks) {
    const TaskRecord exam{"考试", "2030-6-7", "0", kCardColor, "abcde", kTextColor};
    {
        // Schedules exist but no settings file does. That still counts as a first run, so the
        // defaults are written, and doing so must leave the schedules file alone.
        KeyValueStore tasks(task_store_path(dir.str()), logger);
        tasks.set(exam.name, exam.to_value());
    }
    MainWindow& w = start();

    const std::string log = log_text();
    // Both log records are compared as whole text, the second with the fifteen defaults in the
    // order they are written. A default that is added, changed or moved has to be changed here
    // too.
    EXPECT_NE(log.find("- INFO: 第一次运行\n"), std::string::npos) << log;
    EXPECT_NE(log.find("- INFO: [('tile_theme_name', ['Acrylic']), ('tile_geometry', [(300, 84, 20, 20)]), "
                       "('tile_top', [1]), ('tile_auto_margin', [1]), ('tile_auto_margin_length', [3]), "
                       "('tile_transparent', [0]), ('theme_name', ['sandstone']), ('mode', ['普通模式']), "
                       "('reopen_to_backend', [0]), ('auto_run', [0]), ('task_geometry', [(276, 60, 12, 12)]), "
                       "('task_radius', [0]), ('time_scale', [8]), ('title_scale', [14]), ('count_scale', [20])]\n"),
              std::string::npos)
        << log;

    ASSERT_TRUE(w.mydb_dict() && w.mydb_dict()->contains("考试"));
    const auto kept = TaskRecord::from_value(w.mydb_dict()->get("考试"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->date, exam.date);

    // The controls show the defaults; the tile exists; the wait window is gone.
    EXPECT_EQ(combo("界面主题")->currentText(), "sandstone");
    EXPECT_EQ(combo("计时模式")->currentText(), QString::fromUtf8(kNormalMode));
    EXPECT_EQ(combo("磁贴主题")->currentText(), "Acrylic");
    EXPECT_EQ(scale("task_width_scale")->get_value(), 276);
    EXPECT_EQ(scale("task_height_scale")->get_value(), 60);
    EXPECT_EQ(scale("time_scale")->get_value(), 8);
    EXPECT_EQ(scale("title_scale")->get_value(), 14);
    EXPECT_EQ(scale("count_scale")->get_value(), 20);
    EXPECT_EQ(check("tile_top")->value(), 1);
    EXPECT_TRUE(check("tile_top")->isChecked());
    EXPECT_EQ(margin_field()->text(), "3");
    ASSERT_NE(w.tile(), nullptr);
    EXPECT_EQ(w.tile()->windowTitle(), "TesslyTile");
    // The wait window is removed through deleteLater, so the deferred deletion is run by hand
    // before wait_window() is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.wait_window() == nullptr);
}

TEST_F(MainWindowTest, TheStartMovesAYearlyScheduleOnAndDropsRulesWithoutASchedule) {
    // Yesterday's day of the year has passed: next year's is the occurrence.
    const auto today = std::chrono::floor<std::chrono::days>(local_now());
    // Yesterday keeps the case independent of the day it runs on. If today is 10 March 2026, the
    // schedule is stored as 2000-03-09 and is expected at 2027-03-09. On 1 January 2026 yesterday
    // is 31 December 2025, and the expected date is 2026-12-31.
    const std::chrono::year_month_day yesterday{today - std::chrono::days(1)};
    const int m = static_cast<int>(unsigned(yesterday.month())), d = static_cast<int>(unsigned(yesterday.day()));
    if (m == 2 && d == 29) GTEST_SKIP() << "a 29 February falls on the 28th in the next year";
    const Date original{2000, m, d};
    const TaskRecord birthday{"生日", date_text(original), "0", kCardColor, "abcde", kTextColor};
    {
        // Both stores live in this block, so they are closed before the window opens the same
        // files. The second rule names a schedule that is not in the schedules file, which is what
        // makes it one to drop.
        KeyValueStore tasks(task_store_path(dir.str()), logger);
        tasks.set(birthday.name, birthday.to_value());
        KeyValueStore repeats(repeat_store_path(dir.str()), logger);
        repeats.set("生日", to_value(RepeatRule{RepeatKind::yearly_solar, original}));
        repeats.set("没有这个日程", to_value(RepeatRule{RepeatKind::yearly_lunar, original}));
    }
    MainWindow& w = start();
    const Date want{static_cast<int>(yesterday.year()) + 1, m, d};
    const auto moved = TaskRecord::from_value(w.mydb_dict()->get("生日"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->date, date_text(want));
    // The day count is stored beside the date, so moving the date on has to renew it as well; the
    // "0" written above would otherwise stay.
    EXPECT_EQ(moved->count, std::to_string(day_count(want, local_now())));
    // The window's store writes on a worker, so its queue is emptied before a second store reads
    // the file. The keys are then read from the disk and not from what the window holds in memory.
    ASSERT_TRUE(w.myrepeat_dict()->flush(std::chrono::seconds(30)));
    KeyValueStore repeats(repeat_store_path(dir.str()), logger);
    EXPECT_EQ(repeats.keys(), std::vector<std::string>{"生日"});
}

TEST_F(MainWindowTest, LaterRunWritesNoDefaultsAndShowsTheStoredValues) {
    // Five settings differ from the defaults, one or more for the Home, Control and Other tabs, so
    // a control that kept showing its default would be noticed.
    store_settings({{key::theme_name, std::string("graphite")},
                    {key::mode, std::string(kUrgentMode)},
                    {key::task_geometry, Quad{300, 70, 5, 6}},
                    {key::task_radius, std::int64_t{25}},
                    {key::tile_auto_margin_length, std::int64_t{7}}});
    MainWindow& w = start();

    const std::string log = log_text();
    EXPECT_EQ(log.find("第一次运行"), std::string::npos) << log;
    // Store order: the rewritten keys come last.
    EXPECT_NE(log.find("('count_scale', [20]), ('theme_name', ['graphite']), ('mode', ['紧迫模式']), "
                       "('task_geometry', [(300, 70, 5, 6)]), ('task_radius', [25]), "
                       "('tile_auto_margin_length', [7])]\n"),
              std::string::npos)
        << log;

    EXPECT_EQ(w.theme_in_use(), "graphite");
    EXPECT_EQ(combo("界面主题")->currentText(), "graphite");
    EXPECT_EQ(combo("计时模式")->currentText(), QString::fromUtf8(kUrgentMode));
    // The pages behind the first are made when first turned to, showing what
    // was stored meanwhile.
    for (LazyTab* page : {static_cast<LazyTab*>(w.tab<ControlTab>()), static_cast<LazyTab*>(w.tab<OtherTab>()),
                          static_cast<LazyTab*>(w.tab<AboutTab>())}) {
        // A page that has not been turned to must have no child widgets at all. Turning to it
        // builds it, and its direct children must be visible at once: widgets added to a parent
        // that is already shown stay hidden until they are shown themselves.
        SCOPED_TRACE(page->metaObject()->className());
        EXPECT_FALSE(page->built());
        EXPECT_TRUE(page->findChildren<QWidget*>().isEmpty());
        tabs()->setCurrentWidget(page);
        EXPECT_TRUE(page->built());
        const QList<QWidget*> made = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        EXPECT_FALSE(made.isEmpty());
        for (QWidget* c : made) EXPECT_TRUE(c->isVisible()) << c->metaObject()->className();
    }
    // scale() and check() build a page on their own through made(), so they may be used only after
    // the loop above has seen the pages unbuilt.
    EXPECT_EQ(scale("task_width_scale")->get_value(), 300);
    EXPECT_EQ(scale("task_height_scale")->get_value(), 70);
    EXPECT_EQ(scale("task_margin_x_scale")->get_value(), 5);
    EXPECT_EQ(scale("task_margin_y_scale")->get_value(), 6);
    EXPECT_EQ(check("task_radius")->value(), 25);
    EXPECT_TRUE(check("task_radius")->isChecked());
    EXPECT_EQ(margin_field()->text(), "7");
    // The margin reaches three places from one stored value: the field's text, the tile's offset
    // and the settings file.
    EXPECT_EQ(w.tile()->offset, 7);
    // Rewriting an existing key replaces it, so the five changes leave the count at the fifteen
    // defaults.
    EXPECT_EQ(w.mysetting_dict()->count(), 15);
    EXPECT_EQ(std::get<std::string>(stored(key::mode)), kUrgentMode);
}

TEST_F(MainWindowTest, UnknownStoredThemeFallsBackToSandstoneAndKeepsTheHomeTab) {
    store_settings({{key::theme_name, std::string("no-such-theme")}});
    MainWindow& w = start();
    // The name in the file matches no theme, so the fallback is used and also written back: the
    // file afterwards names the theme in force, and the next start does not meet the unknown name
    // again.
    EXPECT_EQ(w.theme_in_use(), "sandstone");
    EXPECT_EQ(tabs()->tabText(0), "主页");
    EXPECT_EQ(tabs()->widget(0), w.tab<HomeTab>());
    EXPECT_EQ(std::get<std::string>(stored(key::theme_name)), "sandstone");
}

TEST_F(MainWindowTest, ChoosingAThemeRebuildsTheHomeTabFirstAndSelected) {
    MainWindow& w = start();
    // The list is compared with a sorted copy of itself, so new themes can be added without
    // changing the test as long as the order holds.
    EXPECT_EQ(MainWindow::theme_names(), [] {
        QStringList sorted = MainWindow::theme_names();
        sorted.sort(Qt::CaseSensitive);
        return sorted;
    }());
    EXPECT_GE(MainWindow::theme_names().size(), 4);
    // Only the Home tab is rebuilt. These pointers are compared afterwards to make sure that the
    // other three pages are still the same objects, moved neither out of order nor out of the tab
    // widget.
    QWidget* const others[] = {w.tab<ControlTab>(), w.tab<OtherTab>(), w.tab<AboutTab>()};

    for (const QString name : {"midnight", "midnight"}) {  // the theme in force rebuilds too
        SCOPED_TRACE(name.toStdString());
        // Another page is selected first, so that finding index 0 selected afterwards shows that
        // the rebuild chose the Home tab and did not just leave the selection alone.
        tabs()->setCurrentIndex(2);
        QPointer<QWidget> old = w.tab<HomeTab>();
        QComboBox* box = combo("界面主题");
        box->setCurrentIndex(box->findText(name));
        // QComboBox sends activated for a user's choice but not for setCurrentIndex, so the signal
        // is sent by hand here and in the other tests that choose from a box.
        emit box->activated(box->currentIndex());

        // The old page leaves the tab widget at once, but the object lives on until the deferred
        // deletion further down. That delay matters because the rebuild starts inside a signal of
        // a box that belongs to the old page; deleting it directly would destroy the sender while
        // its signal is still being handled.
        EXPECT_EQ(tabs()->indexOf(old), -1);
        EXPECT_NE(w.tab<HomeTab>(), old.data());
        EXPECT_EQ(tabs()->widget(0), w.tab<HomeTab>());
        EXPECT_EQ(tabs()->tabText(0), "主页");
        EXPECT_EQ(tabs()->currentIndex(), 0);
        EXPECT_EQ(tabs()->count(), 4);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs()->widget(i + 1), others[i]);
        EXPECT_EQ(w.theme_in_use(), name);
        EXPECT_EQ(combo("界面主题")->currentText(), name);
        EXPECT_EQ(combo("计时模式")->currentText(), QString::fromUtf8(kNormalMode));
        EXPECT_EQ(combo("磁贴主题")->currentText(), "Acrylic");
        EXPECT_EQ(std::get<std::string>(stored(key::theme_name)), name.toStdString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(old.isNull());
    }
}

TEST_F(MainWindowTest, ModeAndTileThemeWriteThenPostToTheTile) {
    MainWindow& w = start();
    // Empties the queue of what the start posted. From here on the drain in the loop returns the
    // messages of one choice alone.
    drain(*w.tile()->queue);
    struct Case {
        const char* box;  // by its title
        QString choice;
        const char* key;
        std::string message;
    };
    const Case cases[] = {
        {"计时模式", QString::fromUtf8(kUrgentMode), key::mode, "refresh_tasks"},
        {"计时模式", QString::fromUtf8(kUrgentMode), key::mode, "refresh_tasks"},  // the mode in force too
        {"磁贴主题", "Aero", key::tile_theme_name, "update_theme_Aero"},
        {"磁贴主题", "Acrylic", key::tile_theme_name, "update_theme_Acrylic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QComboBox* box = combo(c.box);
        box->setCurrentIndex(box->findText(c.choice));
        emit box->activated(box->currentIndex());
        // The value is read back before the queue is looked at. The tile takes the new value from
        // what is stored when it handles the message, so a message without the stored value would
        // make it refresh with the old one. Exactly one message is expected for a choice, also
        // when it is the value already in force.
        EXPECT_EQ(std::get<std::string>(stored(c.key)), c.choice.toStdString());
        EXPECT_EQ(drain(*w.tile()->queue), std::vector<std::string>{c.message});
    }
}

TEST_F(MainWindowTest, ASliderMovedToItsUpperEndStoresExactlyThatEnd) {
    start();
    struct Case {
        ScaleFrame* scale;
        const char* key;
        int element;  // of task_geometry, or -1
        int upper;
    };
    const Case cases[] = {
        {scale("task_width_scale"), key::task_geometry, 0, 320},
        {scale("task_height_scale"), key::task_geometry, 1, 80},
        {scale("task_margin_x_scale"), key::task_geometry, 2, 20},
        {scale("task_margin_y_scale"), key::task_geometry, 3, 20},
        {scale("title_scale"), key::title_scale, -1, 20},
        {scale("time_scale"), key::time_scale, -1, 20},
        {scale("count_scale"), key::count_scale, -1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale->label->text().toStdString());
        // triggerAction moves the slider as a key press would, so the command behind it runs and
        // stores the value; ScaleFrame::set_value would only change what is shown.
        c.scale->slider->triggerAction(QAbstractSlider::SliderToMaximum);
        const Item item = stored(c.key);
        const std::int64_t value =
            c.element < 0 ? std::get<std::int64_t>(item) : std::get<Quad>(item)[static_cast<size_t>(c.element)];
        EXPECT_EQ(value, c.upper);
        EXPECT_EQ(c.scale->entry->text(), QString::number(c.upper));
    }
}

TEST_F(MainWindowTest, WidthSliderKeepsTheStoredHeightAndMarginsWhateverTheOtherSlidersShow) {
    MainWindow& w = start();
    // Written straight to the store, past the sliders, so that what they show and what is stored
    // differ. That difference is what tells a handler that reads the store from one that collects
    // the numbers of the four sliders.
    write_setting(*w.mysetting_dict(), key::task_geometry, Quad{250, 66, 9, 4});
    scale("task_height_scale")->set_value(80);  // shows other values, runs nothing
    scale("task_margin_x_scale")->set_value(20);
    scale("task_margin_y_scale")->set_value(1);
    EXPECT_EQ(std::get<Quad>(stored(key::task_geometry)), (Quad{250, 66, 9, 4}));

    scale("task_width_scale")->set_value(250);
    // One step from 250 gives 251. The other three numbers must come from the stored (250, 66, 9,
    // 4); taken from the sliders the result would be (251, 80, 20, 1).
    scale("task_width_scale")->slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(std::get<Quad>(stored(key::task_geometry)), (Quad{251, 66, 9, 4}));

    // A number typed into the entry is a move of the slider, with the same
    // rule for the other elements.
    scale("task_width_scale")->entry->clear();
    QTest::keyClicks(scale("task_width_scale")->entry, "300");
    QTest::keyClick(scale("task_width_scale")->entry, Qt::Key_Return);
    EXPECT_EQ(scale("task_width_scale")->slider->value(), 300);
    EXPECT_EQ(std::get<Quad>(stored(key::task_geometry)), (Quad{300, 66, 9, 4}));
}

TEST_F(MainWindowTest, ANumberTypedIntoASliderBoxIsTakenAsASliderMove) {
    MainWindow& w = start();
    ScaleFrame* scale = this->scale("title_scale");  // 1 to 20, stored 14
    tabs()->setCurrentWidget(w.tab<ControlTab>());
    // The window has to be active and the page in front, since leaving a field is tested by moving
    // the keyboard focus, and a widget in an inactive window does not get it.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case {
        const char* typed;
        bool by_return;  // else by leaving the field
        int want;        // shown and stored
    };
    const Case cases[] = {
        {"9", true, 9},    {"0", true, 1},  {"-5", false, 1},  {"21", false, 20},   {"99999999999", true, 20},
        {"abc", true, 20}, {"", false, 20}, {"3.5", true, 20}, {" 12 ", false, 12}, {"１２", true, 12},
    };
    // The rows build on one another: text that is no whole number leaves the last good value in
    // place. "abc" and "3.5" keep the 20 reached by the rows before them, while "0" and "-5" are
    // raised to 1 and "21" is lowered to 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        scale->entry->setFocus();
        scale->entry->selectAll();
        QTest::keyClick(scale->entry, Qt::Key_Delete);
        scale->entry->insert(QString::fromUtf8(c.typed));  // as typed, full-width digits too
        if (c.by_return) {
            QTest::keyClick(scale->entry, Qt::Key_Return);
        } else {
            // Any other control that takes the focus would do. Losing it ends the editing, which
            // takes the number just as Return does.
            this->scale("time_scale")->slider->setFocus();
        }
        EXPECT_EQ(scale->entry->text(), QString::number(c.want));
        EXPECT_EQ(scale->get_value(), c.want);
        EXPECT_EQ(std::get<std::int64_t>(stored(key::title_scale)), c.want);
    }
}

TEST_F(MainWindowTest, EachCheckButtonStoresItsOwnValuesAndMakesTheTileFollow) {
    MainWindow& w = start();
    Tile& tile = *w.tile();
    drain(*tile.queue);
    struct Case {
        CheckButton* button;
        const char* key;
        int on, off;
        std::vector<std::string> on_posts, off_posts;
        std::function<int()> tile_state;  // what a direct call changed, or null
    };
    // The tile follows a switch in one of two ways. For the first two rows a message is posted to
    // its queue; for the last two it is called directly, and tile_state reads back what the call
    // changed. reopen_to_backend concerns the main window alone, so neither is expected.
    const Case cases[] = {
        {check("tile_top"), key::tile_top, 1, 0, {"set_window_top"}, {"cancel_window_top"}, nullptr},
        {check("task_radius"), key::task_radius, 25, 0, {"set_task_round_angle"}, {"set_task_right_angle"}, nullptr},
        {check("reopen_to_backend"), key::reopen_to_backend, 1, 0, {}, {}, nullptr},
        {check("tile_transparent"), key::tile_transparent, 1, 0, {}, {}, [&] { return tile.transparent(); }},
        {check("tile_auto_margin"), key::tile_auto_margin, 1, 0, {}, {}, [&] { return tile.auto_margin ? 1 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Both values are taken before the first click. tile_top starts ticked, so the list is
        // {false, true}: it is clicked off, storing 0 and posting "cancel_window_top", then on
        // again, storing 1 and posting "set_window_top". task_radius starts unticked and goes the
        // other way, through 25 and then 0.
        for (const bool tick : {!c.button->isChecked(), c.button->isChecked() ? true : false}) {
            if (c.button->isChecked() == tick) continue;
            c.button->click();
            const int want = tick ? c.on : c.off;
            EXPECT_EQ(c.button->value(), want);
            EXPECT_EQ(std::get<std::int64_t>(stored(c.key)), want);
            EXPECT_EQ(drain(*tile.queue), tick ? c.on_posts : c.off_posts);
            if (c.tile_state) {
                EXPECT_EQ(c.tile_state(), tick ? 1 : 0);
            }
        }
        // Back again, so both directions are seen.
        const bool tick = !c.button->isChecked();
        c.button->click();
        EXPECT_EQ(std::get<std::int64_t>(stored(c.key)), tick ? c.on : c.off);
        EXPECT_EQ(drain(*tile.queue), tick ? c.on_posts : c.off_posts);
        if (c.tile_state) {
            EXPECT_EQ(c.tile_state(), tick ? 1 : 0);
        }
    }
}

TEST_F(MainWindowTest, TheMarginFieldIsReadWhenChangeIsPressedAndARefusalShows) {
    MainWindow& w = start();
    QPushButton* change = nullptr;
    // The button is found by its text. made() builds the page first, as an unbuilt one would have
    // no buttons to search.
    for (auto* b : made(w.tab<OtherTab>())->findChildren<QPushButton*>()) {
        if (b->text() == "更改") change = b;
    }
    ASSERT_NE(change, nullptr);
    MarginSpinBox* field = margin_field();
    tabs()->setCurrentWidget(w.tab<OtherTab>());

    struct Case {
        const char* typed;
        std::optional<int> stored;  // nullopt: refused, nothing stored
    };
    const Case cases[] = {
        {"0", 0},
        {"3", 3},
        {"19", 19},
        {" 12 ", 12},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-1", std::nullopt},
        {"20", 20},  // typed past the arrows: as typed
        {"25", 25},
        {"9999", 9999},
        {"10000", std::nullopt},
        {"99999999999", std::nullopt},
        {"3.5", 3},
        {"3.7", 3},
        {"1e2", std::nullopt},
        {"３", std::nullopt},  // a full-width digit
        {"3", 3},              // a good value after a refusal takes the refusal away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Store and tile are both set back to 5 before a row. A refused entry must leave them at
        // 5, and no row that is accepted uses 5, so the two outcomes cannot be mistaken for each
        // other.
        write_setting(*w.mysetting_dict(), key::tile_auto_margin_length, std::int64_t{5});
        w.tile()->modify_offset(5);
        // The field is emptied through the keyboard, and the new text goes into the inner line
        // edit. The field must not correct it there: reading and judging the text is left to the
        // button.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        field->findChild<QLineEdit*>()->insert(QString::fromUtf8(c.typed));  // as typed, full-width digits too
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));                // kept as typed
        EXPECT_FALSE(field->refused()) << "typing takes a refusal away";
        // Typing alone writes nothing.
        EXPECT_EQ(std::get<std::int64_t>(stored(key::tile_auto_margin_length)), 5);

        // A refusal writes to stderr and a good value must write nothing, so the output is caught
        // around the click alone.
        testing::internal::CaptureStderr();
        change->click();
        const std::string err = testing::internal::GetCapturedStderr();
        // value_or(5) covers both outcomes: "3.7" is cut to 3 and stored, while "10000" is above
        // the highest accepted value, 9999, and leaves the 5. The offset of the tile is expected
        // to agree with the store in either case.
        EXPECT_EQ(std::get<std::int64_t>(stored(key::tile_auto_margin_length)), c.stored.value_or(5));
        EXPECT_EQ(w.tile()->offset, c.stored.value_or(5));
        EXPECT_EQ(field->refused(), !c.stored);
        EXPECT_EQ(field->toolTip().contains("0 到 9999"), !c.stored);
        EXPECT_EQ(err.empty(), c.stored.has_value()) << err;
        if (!c.stored) {
            // The log quotes the text as it was typed, blanks included, so that an entry such as "
            // " can still be recognised there.
            EXPECT_NE(log_text().rfind("更改: '" + std::string(c.typed) + "'"), std::string::npos);
            // The frame is drawn: red pixels along the field's edge.
            const QImage shot = field->grab().toImage();
            EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0).name(), "#d9534f");
        }
    }
}

TEST(MarginSpinBox, ArrowsStepWithinZeroToNineteen) {
    struct Case {
        const char* text;
        int steps;
        const char* want;
    };
    // The arrows keep to 0 to 19 although larger numbers may be typed. From "25" a step up and a
    // step down both end at 19, because 26 and 24 are equally past the end. From text that is no
    // number a step gives 0.
    const Case cases[] = {
        {"3", 1, "4"}, {"19", 1, "19"}, {"0", -1, "0"}, {"25", 1, "19"}, {"25", -1, "19"}, {"abc", 1, "0"},
    };
    MarginSpinBox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " by " + std::to_string(c.steps));
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Delete);
        QTest::keyClicks(&box, c.text);
        box.stepBy(c.steps);
        EXPECT_EQ(box.text(), c.want);
    }
}

TEST(MarginSpinBox, AnArrowIsOffAtItsEnd) {
    // stepEnabled is what the style asks before it draws an arrow enabled.
    struct Probe : MarginSpinBox {
        using MarginSpinBox::stepEnabled;
    };
    struct Case {
        const char* text;
        bool up;
        bool down;
    };
    const Case cases[] = {
        {"0", true, false}, {"7", true, true}, {"19", false, true}, {"25", false, true}, {"abc", true, true}};
    Probe box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts a row from a known number, so that nothing of the previous row's text decides the
        // result. The text is then set on the inner line edit, since "abc" could not be given as a
        // value.
        box.set_value(0);
        box.findChild<QLineEdit*>()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(bool(box.stepEnabled() & QAbstractSpinBox::StepUpEnabled), c.up);
        EXPECT_EQ(bool(box.stepEnabled() & QAbstractSpinBox::StepDownEnabled), c.down);
    }
}

// A number typed into a scale's field moves the slider there, held to its
// range, however large it is; anything else leaves it where it is.
TEST(ScaleFrame, ATypedNumberIsHeldToTheRange) {
    struct Case {
        const char* typed;
        int want;
    };
    // The two ten-digit numbers do not fit into 32 bits. 4294967301 is 2^32 + 5, so a conversion
    // that simply dropped the upper bits would give 5, a number inside the range, instead of the
    // upper end 20.
    const Case cases[] = {{"7", 7},           {" 12 ", 12},       {"0", 1},   {"-5", 1}, {"25", 20},
                          {"4294967301", 20}, {"-4294967295", 1}, {"7.5", 9}, {"abc", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<int> moves;
        // A fresh frame for each row, with the range 1 to 20 and the value 9, so an entry that is
        // not taken shows itself as 9 again.
        ScaleFrame frame(nullptr, QStringLiteral("标题"), 9, 1, 20, nullptr);
        frame.set_command([&](int v) { moves.push_back(v); });
        frame.entry->setText(QString::fromUtf8(c.typed));
        emit frame.entry->editingFinished();
        EXPECT_EQ(frame.get_value(), c.want);
        EXPECT_EQ(frame.entry->text(), QString::number(c.want));
        // The command runs once for a changed value and not at all when the number stays at 9.
        // Otherwise leaving a field without a change would store the setting again.
        EXPECT_EQ(moves, c.want == 9 ? std::vector<int>{} : std::vector<int>{c.want});
    }
}

// A check button is on only at its own on value: any other stored value
// (a file changed by hand) shows it off.
TEST(CheckButton, IsOnOnlyAtItsOnValue) {
    // The on value here is 25, not 1. The row with 1 therefore shows that a value other than zero
    // is not enough to tick the button.
    CheckButton radius(QStringLiteral("是否开启磁贴的圆角功能"), 25, 0, nullptr);
    for (const auto& [value, on] :
         std::vector<std::pair<int, bool>>{{25, true}, {0, false}, {1, false}, {-25, false}}) {
        radius.set_value(value);
        EXPECT_EQ(radius.isChecked(), on) << value;
    }
}

TEST_F(MainWindowTest, AutostartEntryFollowsTheCheckButtonAndGoesWithReset) {
    const std::string config = dir.file("config");
    // Set before the window starts, so that the autostart entry is looked for and written inside
    // the test's folder and not in the settings of the user who runs the tests. It is removed
    // again at the end.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::filesystem::path entry = std::filesystem::path(config) / "autostart" / "Tessly.desktop";
    MainWindow& w = start();

    testing::internal::CaptureStdout();
    check("auto_run")->click();
    EXPECT_EQ(std::get<std::int64_t>(stored(key::auto_run)), 1);
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    // The path is expected in double quotes, so that a program folder with a blank in its name
    // still makes one word of the Exec line.
    EXPECT_NE(read_file(entry.string()).find("\nExec=\"" + exe + "\"\n"), std::string::npos);

    check("auto_run")->click();
    EXPECT_EQ(std::get<std::int64_t>(stored(key::auto_run)), 0);
    EXPECT_FALSE(std::filesystem::exists(entry));

    // Restoring defaults stores auto_run 0 and removes the entry with it.
    check("auto_run")->click();
    ASSERT_TRUE(std::filesystem::exists(entry));
    w.mydb_dict()->set("考试", TaskRecord{"考试", "2030-1-1", "1", kCardColor, "abcde", kTextColor}.to_value());
    // Restoring the defaults has to do more than rewrite the settings: the schedules are emptied,
    // and the autostart entry on the disk goes too. If the file stayed, the stored 0 would say one
    // thing and the next login would do another.
    w.reset();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("开启软件自启动\n"), std::string::npos);
    EXPECT_NE(out.find("关闭软件自启动\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(w.mydb_dict()->count(), 0);
    // The settings are written anew in the order of the defaults, which begins with the tile's
    // theme; a key left over from before would stand in front of it.
    EXPECT_EQ(w.mysetting_dict()->keys().front(), key::tile_theme_name);
    EXPECT_EQ(std::get<std::int64_t>(stored(key::auto_run)), 0);
    unsetenv("XDG_CONFIG_HOME");
}

// With autostart on, the start checks the entry: one that starts something
// else is rewritten (and logged); one the desktop turned off shows the box off,
// with a tooltip that says where, and is left as it is.
TEST_F(MainWindowTest, TheAutostartBoxTellsWhatTheSessionWillDo) {
    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    struct Case {
        const char* what;
        std::string entry;
        int shown;
        std::string tooltip, log;  // pieces of them
    };
    const Case cases[] = {
        {"pointing at a moved folder", "Exec=\"/old/place/Tessly\"\n", 1, "",
         "autostart entry '\"/old/place/Tessly\"' did not start this program: rewritten to start " + exe},
        {"hidden by the desktop", "Exec=" + autostart_command(exe) + "\nHidden=true\n", 0, "Hidden=true",
         "autostart is turned off in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A configuration folder of its own for each row, so an entry that the first row had
        // rewritten cannot be met by the second.
        TempDir config;
        setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
        const std::filesystem::path entry = config.path() / "autostart" / "Tessly.desktop";
        std::filesystem::create_directories(entry.parent_path());
        // The entry is written by hand as another program or an earlier installation would have
        // left it. The temporary stream closes the file at the end of the statement, before the
        // window reads it.
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\n" << c.entry;
        store_settings({{key::auto_run, std::int64_t{1}}});
        start();
        // The box shows what the session will do and not what is stored. For the hidden entry that
        // is 0, although the setting is 1 and is expected to be still 1 further down.
        EXPECT_EQ(check("auto_run")->value(), c.shown);
        if (c.tooltip.empty()) {
            EXPECT_EQ(check("auto_run")->toolTip(), "");
            EXPECT_EQ(autostart_entry(), autostart_command(exe));
        } else {
            EXPECT_TRUE(check("auto_run")->toolTip().contains(QString::fromStdString(c.tooltip)))
                << check("auto_run")->toolTip().toStdString();
            EXPECT_TRUE(check("auto_run")->toolTip().contains(QString::fromStdString(entry.string())));
            // Compared as whole text: an entry turned off by the desktop is somebody's choice and
            // may not be rewritten, in contrast to the row with the wrong path.
            EXPECT_EQ(read_file(entry.string()), "[Desktop Entry]\nType=Application\n" + c.entry);
        }
        EXPECT_NE(log_text().find(c.log), std::string::npos) << log_text();
        // The stored setting is the user's and stays.
        EXPECT_EQ(std::get<std::int64_t>(stored(key::auto_run)), 1);
        // The window is taken down inside the loop, since the next row writes the settings file
        // again and the configuration folder is deleted at the end of this one.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        unsetenv("XDG_CONFIG_HOME");
    }
}

TEST_F(MainWindowTest, HandlersUsedBeforeLoadingDoNothing) {
    MainWindow& w = build();  // no events processed yet: no stores, no tile
    check("tile_top")->click();
    check("auto_run")->click();
    scale("task_width_scale")->slider->triggerAction(QAbstractSlider::SliderToMaximum);
    combo("计时模式")->setCurrentIndex(1);
    // Sent by hand, the signal reaches the handler whether or not the box accepts input at the
    // moment. The handler itself has to cope with stores that are not open yet.
    emit combo("计时模式")->activated(1);
    combo("界面主题")->setCurrentIndex(combo("界面主题")->findText("ember"));
    emit combo("界面主题")->activated(combo("界面主题")->currentIndex());
    for (auto* b : w.tab<HomeTab>()->findChildren<QPushButton*>()) {
        // These need the tile.
        if (b->text() == "新建日程" || b->text() == "删除全部" || b->text() == "全部日程") b->click();
    }
    EXPECT_EQ(w.tile(), nullptr);

    // The loading thread now opens the stores and queues its messages, and the relay run handles
    // them. Had one of the uses above been remembered or stored, it would show in the values
    // checked below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.initialization_finished(); }, 20000));
    w.relay_now();
    // Loading then shows and stores the defaults, untouched by the clicks.
    EXPECT_EQ(check("tile_top")->value(), 1);
    EXPECT_EQ(check("auto_run")->value(), 0);
    EXPECT_EQ(scale("task_width_scale")->get_value(), 276);
    EXPECT_EQ(w.theme_in_use(), "sandstone");
    EXPECT_EQ(std::get<Quad>(stored(key::task_geometry)), (Quad{276, 60, 12, 12}));
    EXPECT_EQ(std::get<std::string>(stored(key::mode)), kNormalMode);
}

TEST_F(MainWindowTest, ControlsWaitForLoadingSoThatWhatTheyShowIsStored) {
    MainWindow& w = build();
    // The loading thread has filled the controls and opened the stores; the
    // relay, whose first run is a second away, has not made the tile yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.initialization_finished(); }, 20000));
    ASSERT_EQ(w.tile(), nullptr);

    // What a user reaches with the mouse and the keyboard. The Home tab is
    // rebuilt once loading applies the theme: its boxes are looked up anew.
    struct Case {
        const char* what;
        std::function<QWidget*()> control;
        std::function<void()> use;
        std::function<bool()> shows_stored;
    };
    const Case cases[] = {
        {"a check button", [&] { return check("tile_top"); },
         [&] { QTest::mouseClick(check("tile_top"), Qt::LeftButton); },
         [&] { return check("tile_top")->value() == std::get<std::int64_t>(stored(key::tile_top)); }},
        {"a slider", [&] { return scale("task_width_scale")->slider; },
         [&] { QTest::keyClick(scale("task_width_scale")->slider, Qt::Key_End); },
         [&] { return scale("task_width_scale")->get_value() == std::get<Quad>(stored(key::task_geometry))[0]; }},
        {"the counting-mode box", [&] { return combo("计时模式"); },
         [&] { QTest::keyClick(combo("计时模式"), Qt::Key_Down); },
         [&] { return combo("计时模式")->currentText().toStdString() == std::get<std::string>(stored(key::mode)); }},
        {"the tile-theme box", [&] { return combo("磁贴主题"); },
         [&] { QTest::keyClick(combo("磁贴主题"), Qt::Key_Down); },
         [&] {
             return combo("磁贴主题")->currentText().toStdString() ==
                    std::get<std::string>(stored(key::tile_theme_name));
         }},
    };
    // Before the relay run a use must change nothing: the control is disabled and goes on showing
    // the stored value. The same uses are repeated after it, and then the control and the store
    // have to change together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.control()->isEnabled());
        c.use();
        EXPECT_TRUE(c.shows_stored());
    }
    for (auto* b : w.tab<HomeTab>()->findChildren<QPushButton*>()) {
        // These three buttons work on the tile or its schedules. The check below expects the
        // enabled state to be the opposite of this flag, so the remaining Home tab buttons must
        // already be usable.
        const bool needs_tile = b->text() == "新建日程" || b->text() == "删除全部" || b->text() == "全部日程";
        EXPECT_NE(b->isEnabled(), needs_tile) << b->text().toStdString();
    }

    w.relay_now();
    ASSERT_NE(w.tile(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.control()->isEnabled());
        c.use();
        EXPECT_TRUE(c.shows_stored());
    }
    // The comparison of shown with stored would also hold if the click were ignored. The 0 shows
    // that it took effect, as the stored default is 1.
    EXPECT_EQ(check("tile_top")->value(), 0) << "the click now counts";
    for (auto* b : w.tab<HomeTab>()->findChildren<QPushButton*>())
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}

TEST_F(MainWindowTest, AStoreThatCannotBeOpenedIsLoggedAndShownNotFatal) {
    // The path exists, so it is not taken for a missing file, but SQLite cannot open a folder as a
    // database. The start must then neither write the defaults nor report a first run.
    std::filesystem::create_directory(dir.file(kSettingsStoreFile));  // a folder where the file should be
    MainWindow& w = start();
    EXPECT_NE(log_text().find("- ERROR: 读取数据失败"), std::string::npos) << log_text();
    EXPECT_EQ(log_text().find("第一次运行"), std::string::npos) << "a folder is no missing file";
    EXPECT_EQ(w.tile(), nullptr);
    // With the settings unavailable the store pointer is null, so stored() must not be used in
    // this test.
    EXPECT_EQ(w.mysetting_dict(), nullptr);
    bool shown = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
            shown = true;
            // Closed here, since a message box left open would be found by later tests that search
            // the visible top-level windows.
            box->close();
        }
    }
    EXPECT_TRUE(shown);
    // The window still answers: handlers do nothing.
    check("tile_top")->click();
    scale("task_width_scale")->slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, WithoutATrayStartHiddenIsNotAppliedAndTheCloseButtonEnds) {
    // What the close button does depends on the tray: with one the window is just hidden. On a
    // desktop that has a tray the expectations below do not apply.
    if (system_tray_available()) GTEST_SKIP() << "this desktop has a tray";
    // The setting asks for a start without the window. With no tray to bring it back it would be
    // out of reach, so it has to be shown in spite of the setting.
    store_settings({{key::reopen_to_backend, std::int64_t{1}}});
    MainWindow& w = start();
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(log_text().find("- INFO: 没有可用的系统托盘"), std::string::npos) << log_text();

    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.tile()->isVisible());
    const std::string log = log_text();
    // The first and the last place being the same means that the words do not occur twice. It
    // would also hold if they did not occur at all, so the next line looks for the record itself.
    EXPECT_EQ(log.find("后台退出"), log.rfind("后台退出"));
    EXPECT_NE(log.find("- INFO: 后台退出\n"), std::string::npos) << log;
}

TEST_F(MainWindowTest, ShowBringsBackAHiddenWindowAndAboutShowsTheVersion) {
    MainWindow& w = start();
    // Hiding is done twice in a row to make sure that the second call on a window already hidden
    // does not bring it back.
    w.close_();
    EXPECT_FALSE(w.isVisible());
    w.close_();
    EXPECT_FALSE(w.isVisible());
    w.show_();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(tabs()->count(), 4);
    QStringList texts;
    for (int i = 0; i < tabs()->count(); ++i) texts << tabs()->tabText(i);
    EXPECT_EQ(texts, (QStringList{"主页", "控制", "其他", "关于"}));
    // Every tab fits the window's own size: none of them stretches it.
    EXPECT_EQ(w.size(), QSize(499, 466));
    EXPECT_LE(w.minimumSizeHint().height(), 466);
    bool version = false;
    for (auto* l : made(w.tab<AboutTab>())->findChildren<QLabel*>()) version |= l->text() == "当前版本：Tessly V1.2";
    EXPECT_TRUE(version);
}

TEST_F(MainWindowTest, TheTrayThreadShowsTheWindowAndOutlivesItHarmlessly) {
    MainWindow& w = start();
    // Has to outlive the backend, which writes its events into it; the last check reads them after
    // the loop has ended.
    TrayRecord record;
    auto backend = std::make_unique<RecordingBackend>(record, 0);
    // The thread's lambda takes over the backend and passes it on to the window, so this plain
    // pointer is kept for posting messages to the loop from here. It does not own anything.
    RecordingBackend* tray = backend.get();
    std::atomic<bool> ended = false;
    // The lambda is mutable so that the captured backend can be moved on. backend() runs the
    // tray's loop and returns when that loop has ended, and the flag is set after it.
    std::thread tray_thread([&w, &ended, b = std::move(backend)]() mutable {
        w.backend("Tessly", std::move(b));
        ended = true;
    });
    // Menu items are numbered upwards from FIRST_ID in the order they stand in: "主页" is the first
    // and "退出" the second.
    const unsigned home = FIRST_ID, quit = FIRST_ID + 1;

    // "主页" and a left click bring the hidden window back.
    struct Request {
        const char* what;
        unsigned message;
        TrayWParam wparam;
        TrayLParam lparam;
    };
    const Request shows[] = {
        {"主页", WM_COMMAND, home, 0},
        {"a left click", TRAY_CALLBACK_MESSAGE, 0, WM_LBUTTONUP},
    };
    for (const Request& r : shows) {
        SCOPED_TRACE(r.what);
        w.close_();
        ASSERT_FALSE(w.isVisible());
        tray->post_message(r.message, r.wparam, r.lparam);
        // The request arrives on the tray's thread while the window belongs to this one. Showing
        // it therefore needs the event loop here to run, which the wait does.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 20000));
    }

    // The window goes; the tray's requests that come after it find nothing to
    // show and nothing to close (a window of another kind stays open).
    QWidget bystander;
    bystander.show();
    // The window is destroyed while the tray's loop is still running. The two show requests are
    // posted again after that, and the loop must take them and then still accept the quit request.
    window.reset();
    for (const Request& r : shows) tray->post_message(r.message, r.wparam, r.lparam);
    testing::internal::CaptureStdout();
    tray->post_message(WM_COMMAND, quit, 0);
    const bool finished = QTest::qWaitFor([&] { return ended.load(); }, 20000);
    testing::internal::GetCapturedStdout();
    // A std::thread that is destroyed while it can still be joined ends the whole program. Joining
    // a loop that never ends would hang the run, so in that case it is let go, and the failure is
    // reported just after.
    if (finished)
        tray_thread.join();
    else
        tray_thread.detach();
    ASSERT_TRUE(finished) << "the tray loop never ended";
    EXPECT_TRUE(bystander.isVisible());
    EXPECT_EQ(record.events.back(), "post_quit") << "the loop ended through 退出";
}

}  // namespace

namespace {

// The interactive controls of a tab, in the order Tab visits them.
std::vector<QWidget*> tab_chain(QWidget* tab) {
    // The focus chain is a ring through the whole window, so the walk starts at the tab and ends
    // when it comes round to it again. Widgets of other tabs, hidden ones and those that Tab
    // passes over are left out. isVisibleTo asks about visibility inside the tab, so the result
    // does not depend on whether its page is in front.
    std::vector<QWidget*> chain;
    QWidget* w = tab;
    do {
        w = w->nextInFocusChain();
        // A spin box's own line edit is the spin box's part, not a control.
        const bool part = qobject_cast<QAbstractSpinBox*>(w->parentWidget()) != nullptr;
        if (tab->isAncestorOf(w) && w->isVisibleTo(tab) && (w->focusPolicy() & Qt::TabFocus) && !part) {
            chain.push_back(w);
        }
    } while (w != tab);
    return chain;
}

}  // namespace

TEST_F(MainWindowTest, TabFollowsTheScreenOnEveryTabAndTheLinkIsReached) {
    MainWindow& w = start();
    for (int i = 0; i < tabs()->count(); ++i) {
        QWidget* tab = tabs()->widget(i);
        SCOPED_TRACE(tabs()->tabText(i).toStdString());
        // Turning to the page builds it if necessary and lets it be laid out. The positions
        // compared below mean nothing before that.
        tabs()->setCurrentIndex(i);
        const std::vector<QWidget*> chain = tab_chain(tab);
        ASSERT_FALSE(chain.empty());
        // Reading order: a control comes after every control that ends above
        // it, and after those to its left on the same line.
        for (size_t k = 1; k < chain.size(); ++k) {
            // Both rectangles are taken in the tab's coordinates, as the controls may have
            // different parents. With the first at (10, 10) and 100 by 20 in size, its bottom is
            // 29 and its right 109. One at (10, 40) counts as below it, and one at (120, 12) as
            // right of it on the same line.
            const QRect a(chain[k - 1]->mapTo(tab, QPoint()), chain[k - 1]->size());
            const QRect b(chain[k]->mapTo(tab, QPoint()), chain[k]->size());
            const bool below = b.top() >= a.bottom();
            const bool right_on_line = b.top() < a.bottom() && a.top() < b.bottom() && b.left() >= a.right();
            EXPECT_TRUE(below || right_on_line)
                << chain[k - 1]->metaObject()->className() << " " << chain[k - 1]->accessibleName().toStdString()
                << " then " << chain[k]->metaObject()->className() << " " << chain[k]->accessibleName().toStdString();
        }
    }
    const std::vector<QWidget*> about = tab_chain(made(w.tab<AboutTab>()));
    // The link is a label with an anchor in its text. It is in the chain only if the label takes
    // the focus by Tab, and exactly one such label is expected.
    EXPECT_EQ(std::count_if(about.begin(), about.end(),
                            [](QWidget* c) {
                                auto* l = qobject_cast<QLabel*>(c);
                                return l && l->text().contains("href");
                            }),
              1);
}

TEST_F(MainWindowTest, ThemeChangeByKeyboardKeepsTheFocusOnTheSameControl) {
    MainWindow& w = start();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The focus is tried on the theme box itself and on a control that has nothing to do with the
    // change. Both are replaced by the rebuild, so it has to put the focus on the new control of
    // the same name.
    for (const char* name : {"界面主题", "create_task"}) {
        SCOPED_TRACE(name);
        QWidget* control = w.tab<HomeTab>()->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control);
        QComboBox* box = combo("界面主题");
        // The next theme, wrapping to the first after the last, so that the choice differs from
        // the one in force while the list has more than one.
        box->setCurrentIndex((box->currentIndex() + 1) % box->count());
        emit box->activated(box->currentIndex());
        // The pointer taken before the change belongs to the old page, so the comparison is made
        // by object name and by the control lying inside the new Home tab.
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(w.tab<HomeTab>()->isAncestorOf(now));
        EXPECT_EQ(now->objectName(), name);
    }
    // And by the arrow key itself.
    combo("界面主题")->setFocus();
    // The key goes to the box of the old page, which is replaced while the key is being handled.
    // The box is therefore looked up again for the comparison; without the focus on the new one a
    // second press would go nowhere.
    QTest::keyClick(combo("界面主题"), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), combo("界面主题"));
}

TEST_F(MainWindowTest, ShortcutsOpenHelpANewScheduleHideAndQuit) {
    struct Case {
        const char* what;
        QKeySequence keys;
        std::function<bool(MainWindow&)> done;
    };
    auto window_titled = [](const QString& title) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == title) return top;
        }
        // The cast gives both returns the same type, which a lambda without a stated return type
        // requires.
        return static_cast<QWidget*>(nullptr);
    };
    size_t quits_before = 0;
    // The log goes on through all the windows started in this test, so finding the record is not
    // enough. The number of records is compared with the number counted just after the start of
    // the case.
    auto quits = [&] {
        const std::string log = log_text();
        const std::string record = "- INFO: 后台退出\n";
        size_t n = 0;
        for (size_t at = log.find(record); at != std::string::npos; at = log.find(record, at + 1)) ++n;
        return n;
    };
    auto quit_recorded = [&] { return quits() > quits_before; };
    // Hiding takes the close button's way: without a tray it ends the program.
    const bool tray = system_tray_available();
    // With a tray the window must be hidden and no quit recorded; without one it must be hidden
    // and a quit recorded. Comparing with !tray covers both.
    auto closed = [&](MainWindow& w) { return !w.isVisible() && quit_recorded() == !tray; };
    const Case cases[] = {
        {"F1", QKeySequence(Qt::Key_F1), [&](MainWindow&) { return window_titled("使用说明") != nullptr; }},
        {"Ctrl+N", QKeySequence(Qt::CTRL | Qt::Key_N),
         [&](MainWindow&) { return window_titled("新建日程") != nullptr; }},
        {"Esc", QKeySequence(Qt::Key_Escape), closed},
        {"Ctrl+W", QKeySequence(Qt::CTRL | Qt::Key_W), closed},
        {"Ctrl+Q", QKeySequence(Qt::CTRL | Qt::Key_Q),
         [&](MainWindow& w) { return !w.isVisible() && quit_recorded(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow& w = start();
        quits_before = quits();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keySequence(&w, c.keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.done(w); }, 5000));
        // Windows opened by a shortcut are closed before the next row, which would otherwise find
        // them by their title and pass without having opened anything.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &w && top->isVisible()) top->close();
        }
        // The next row starts a new window on the same folder. The old one, what it left for
        // deferred deletion and the state behind the GUI calls have to be cleared first.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gui_call_reset();
    }
}

TEST_F(MainWindowTest, CtrlTabTurnsThePageFromEveryControlAndTheFocusGoesToItsTab) {
    MainWindow& w = start();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case {
        const char* what;
        int page;
        // A function and not a pointer, since the control is looked up after its page has been
        // turned to; the Control tab's slider does not exist before that page is built.
        std::function<QWidget*()> control;
        Qt::KeyboardModifiers keys;
        int then;
    };
    const Case cases[] = {
        {"a combo box, Ctrl+Tab", 0, [&] { return combo("界面主题"); }, Qt::ControlModifier, 1},
        {"a button, Ctrl+Tab", 0, [&] { return w.tab<HomeTab>()->findChild<QWidget*>("create_task"); },
         Qt::ControlModifier, 1},
        {"a slider, Ctrl+Shift+Tab", 1, [&] { return made(w.tab<ControlTab>())->findChild<QSlider*>(); },
         Qt::ControlModifier | Qt::ShiftModifier, 0},
        {"the tabs, Ctrl+Tab from the last page", 3, [&] { return tabs()->tabBar(); }, Qt::ControlModifier, 0},
        {"the tabs, Ctrl+Shift+Tab from the first", 0, [&] { return tabs()->tabBar(); },
         Qt::ControlModifier | Qt::ShiftModifier, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tabs()->setCurrentIndex(c.page);
        QWidget* control = c.control();
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        const bool back = c.keys & Qt::ShiftModifier;
        // Qt reports Tab with Shift held down as Key_Backtab, so the backward rows have to send
        // that key. From the last page forward leads to 0, and from the first backward leads to 3.
        QTest::keyClick(control, back ? Qt::Key_Backtab : Qt::Key_Tab, c.keys);
        EXPECT_EQ(tabs()->currentIndex(), c.then);
        // The control that had the focus is now on a hidden page. With the focus on the tab bar a
        // further Ctrl+Tab or an arrow key still has a visible place to act on.
        EXPECT_EQ(QApplication::focusWidget(), tabs()->tabBar());
    }
}

TEST_F(MainWindowTest, TheTilesMenuAndTheHomeTabTakeTheWaysOfTheirNamesakes) {
    auto window_titled = [](const QString& title) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == title) return top;
        }
        return static_cast<QWidget*>(nullptr);
    };
    auto quits = [&] { return log_text().find("- INFO: 后台退出\n") != std::string::npos; };
    struct Case {
        const char* item;  // of the tile's menu, or a Home tab button by name
        std::function<bool(MainWindow&)> done;
    };
    const Case cases[] = {
        {"新建日程", [&](MainWindow&) { return window_titled("新建日程") != nullptr; }},
        {"全部日程", [&](MainWindow&) { return window_titled("全部日程") != nullptr; }},
        {"button all_tasks", [&](MainWindow&) { return window_titled("全部日程") != nullptr; }},
        {"主页", [&](MainWindow& w) { return w.isVisible(); }},  // from the tray, as its "主页"
        {"退出", [&](MainWindow& w) { return !w.isVisible() && quits(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        MainWindow& w = start();
        ASSERT_NE(w.tile(), nullptr);
        // Hidden for the menu rows, as it is when the program runs in the tray. The row "主页" would
        // prove nothing if the window were visible before.
        w.hide();
        const std::string item = c.item;
        if (item.starts_with("button ")) {
            w.show();
            // "button " has seven characters, so substr(7) leaves the object name: "button
            // all_tasks" gives "all_tasks". The window is shown again first, because a mouse click
            // needs a visible button.
            auto* button = w.tab<HomeTab>()->findChild<QPushButton*>(QString::fromStdString(item.substr(7)));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), "全部日程");
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            w.tile()->open_menu(w.tile()->mapToGlobal(QPoint(5, 5)), -1);
            ASSERT_TRUE(w.tile()->menu);
            QAction* action = nullptr;
            // The menu is made when it is opened, so the item is looked up in it by its text each
            // time.
            for (QAction* a : w.tile()->menu->actions())
                if (a->text() == QString::fromUtf8(c.item)) action = a;
            ASSERT_NE(action, nullptr);
            action->trigger();
            w.tile()->menu->close();
        }
        // Waits because the result need not be there when the click or the trigger returns: the
        // request may travel through a queue or the event loop before a window appears.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.done(w); }, 5000));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &w && top->isVisible()) top->close();
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gui_call_reset();
    }
}

TEST_F(MainWindowTest, EveryControlOfTheTabsIsNamedAndHasItsRole) {
    MainWindow& w = start();
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Tessly");

    const std::pair<const char*, QAccessible::Role> roles[] = {
        {"QPushButton", QAccessible::Button},     {"CheckButton", QAccessible::CheckBox},
        {"QComboBox", QAccessible::ComboBox},     {"QSlider", QAccessible::Slider},
        {"QLineEdit", QAccessible::EditableText}, {"MarginSpinBox", QAccessible::SpinBox},
        {"QLabel", QAccessible::StaticText},
    };
    // A set, so that two sliders read out under the same name count once. The seven expected at
    // the end can be reached only if the names differ.
    std::set<QString> slider_names;
    for (int i = 0; i < tabs()->count(); ++i) {
        SCOPED_TRACE(tabs()->tabText(i).toStdString());
        tabs()->setCurrentIndex(i);
        for (QWidget* control : tab_chain(tabs()->widget(i))) {
            // The class name is that of the object itself and not of a base class, which is why
            // CheckButton and MarginSpinBox have rows of their own. A new kind of control in a tab
            // needs a row too, or the ASSERT on the lookup stops the test.
            const std::string cls = control->metaObject()->className();
            SCOPED_TRACE(cls);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(iface, nullptr);
            EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty());
            const auto role =
                std::find_if(std::begin(roles), std::end(roles), [&](const auto& r) { return cls == r.first; });
            ASSERT_NE(role, std::end(roles)) << "a control of a kind the table lacks";
            EXPECT_EQ(iface->role(), role->second);
            if (cls == "QSlider") slider_names.insert(iface->text(QAccessible::Name));
        }
    }
    EXPECT_EQ(slider_names.size(), 7u) << "each slider is named after its own label";
    // A button with a key says it (a screen reader reads the tooltip too).
    for (const auto& [name, key] : {std::pair{"create_task", "Ctrl+N"}, std::pair{"help", "F1"}}) {
        auto* button = w.tab<HomeTab>()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->toolTip().contains(key)) << name;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description).contains(key));
    }

    // No noise around the controls: no "layered pane" for the pages, no row
    // or line named after its group (said again before every slider).
    std::set<QString> groups;
    for (QGroupBox* g : tabs()->findChildren<QGroupBox*>()) groups.insert(g->title());
    // A std::function, because a lambda has no name by which it could call itself. It goes down
    // the accessibility tree from the main window; a null child ends that branch.
    std::function<void(QAccessibleInterface*)> no_noise = [&](QAccessibleInterface* i) {
        if (!i) return;
        EXPECT_NE(i->role(), QAccessible::LayeredPane);
        // A group may of course carry its own title. The same text on something inside the group
        // would be read aloud again on the way to each control.
        if (i->role() != QAccessible::Grouping) {
            EXPECT_EQ(groups.count(i->text(QAccessible::Name)), 0u)
                << "a " << i->role() << " named after its group " << i->text(QAccessible::Name).toStdString();
        }
        for (int k = 0; k < i->childCount(); ++k) no_noise(i->child(k));
    };
    no_noise(frame);
    // The About tab's texts, the version among them, are reached by Tab.
    std::vector<QString> about;
    for (QWidget* c : tab_chain(made(w.tab<AboutTab>())))
        if (auto* l = qobject_cast<QLabel*>(c)) about.push_back(l->text());
    for (const char* text : {"Tessly：", "当前版本：Tessly V"})
        EXPECT_EQ(std::count_if(about.begin(), about.end(), [&](const QString& t) { return t.startsWith(text); }), 1)
            << text;

    // The margin field reports the number it shows and the arrows' range.
    QAccessibleInterface* margin = QAccessible::queryAccessibleInterface(margin_field());
    // The value interface is what a screen reader asks for numbers; without it the field would be
    // read as plain text.
    ASSERT_NE(margin->valueInterface(), nullptr);
    for (const char* typed : {"3", "7"}) {
        margin_field()->set_value(QString(typed).toLongLong());
        EXPECT_EQ(margin->valueInterface()->currentValue().toInt(), QString(typed).toInt());
    }
    // The limits are those of the arrows, 0 to 19, and not the 9999 up to which a typed number is
    // accepted.
    EXPECT_EQ(margin->valueInterface()->minimumValue().toInt(), 0);
    EXPECT_EQ(margin->valueInterface()->maximumValue().toInt(), 19);
    EXPECT_EQ(margin->text(QAccessible::Name), "贴边边距");
}

// Another program holds a store file: the GUI goes on while the store's
// worker waits for it, and once the write is known to have failed the control
// is put back and one notice says so (the editor says so itself).
TEST_F(MainWindowTest, AFailedWriteFromAControlPutsItBackAndOneNoticeSaysSo) {
    // The timeout is shared by all windows of the program. It is shortened before start(), so that
    // a refusal comes after 300 milliseconds, and put back straight after it, so that later tests
    // are not affected.
    const auto busy = MainWindow::store_busy_timeout();
    MainWindow::set_store_busy_timeout(std::chrono::milliseconds(300));
    MainWindow& w = start();
    MainWindow::set_store_busy_timeout(busy);
    auto notices = [] {
        std::vector<QMessageBox*> open;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) open.push_back(box);
        }
        return open;
    };
    // The return type is written out because one return gives a NewTaskWindow pointer and the
    // other nullptr, which a lambda could not bring together by itself.
    auto editor = []() -> NewTaskWindow* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<NewTaskWindow*>(top); e && e->isVisible()) return e;
        return nullptr;
    };
    // Turns of the event loop while a refusal is on its way.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();

    struct Case {
        const char* what;
        const char* file;
        std::function<void()> use;      // a burst of changes, each refused by the locked store
        std::function<bool()> refused;  // shown as stored, and told
    };
    const QString normal = QString::fromUtf8(kNormalMode);
    // More than one notice fails as well. The first row makes two changes that are both refused,
    // and a user should still be told just once.
    const auto one_notice_saying = [&](const char* what) {
        const std::vector<QMessageBox*> open = notices();
        return open.size() == 1 && open[0]->text().contains(QString::fromUtf8(what));
    };
    const Case cases[] = {
        {"标题", kSettingsStoreFile,
         [&] {
             // Two steps take the slider from 14 to 16. After the refusal it has to be back at the
             // stored 14, and not at the 15 that stood there before the second step.
             for (int i = 0; i < 2; ++i)
                 scale("title_scale")->slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         },
         [&] {
             return scale("title_scale")->get_value() == 14 && scale("title_scale")->entry->text() == "14" &&
                    std::get<std::int64_t>(stored(key::title_scale)) == 14 && one_notice_saying("标题");
         }},
        {"是否开启磁贴的置顶功能", kSettingsStoreFile, [&] { check("tile_top")->click(); },
         [&] {
             return check("tile_top")->value() == 1 && check("tile_top")->isChecked() &&
                    std::get<std::int64_t>(stored(key::tile_top)) == 1 && one_notice_saying("是否开启磁贴的置顶功能");
         }},
        {"计时模式", kSettingsStoreFile,
         [&] {
             combo("计时模式")->setCurrentIndex(1);
             emit combo("计时模式")->activated(1);
         },
         [&] {
             // The mode is kept in the box and in the window's text variable as well as in the
             // file. All three have to agree again after the refusal.
             return combo("计时模式")->currentText() == normal && w.text_variable(key::mode) == normal &&
                    std::get<std::string>(stored(key::mode)) == kNormalMode && one_notice_saying("计时模式");
         }},
        {"新建日程", kTaskStoreFile,
         [&] {
             // The editor reports the failure itself, so this row looks for its error label and
             // not for a notice. The OK button has to be usable again for another try, and the
             // schedule may appear neither in the store nor on the tile.
             w.create_task();
             NewTaskWindow* e = editor();
             ASSERT_NE(e, nullptr);
             e->task_name_entry->setText("考试");
             QTest::mouseClick(e->ok_button, Qt::LeftButton);
         },
         [&] {
             NewTaskWindow* e = editor();
             return e && e->error_label->isVisible() && e->error_label->text().contains("文件被其他程序占用") &&
                    e->ok_button->isEnabled() && w.mydb_dict()->count() == 0 && w.tile()->canvas->items().empty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Our own writes out of the way first, so that the lock can be taken.
        ASSERT_TRUE(w.mysetting_dict()->flush(std::chrono::seconds(30)) &&
                    w.mydb_dict()->flush(std::chrono::seconds(30)))
            << "the queued writes never finished";
        testing::internal::CaptureStderr();
        {
            // Holds the file as another program would, until the end of the block. The refusal has
            // to be seen inside it; if the lock went earlier, the waiting write might still
            // succeed.
            StoreLock lock(dir.file(c.file));
            c.use();
            // The handler has gone on: nothing is known of the write yet.
            EXPECT_TRUE(notices().empty());
            // The count is taken after the handler has returned, so what is measured is the wait
            // for the store's worker and not the handler itself.
            const int before = turns;
            EXPECT_TRUE(QTest::qWaitFor(c.refused, 30000)) << "the refusal was never shown";
            EXPECT_GT(turns - before, 3) << "the event loop stood still while the store waited";
        }
        testing::internal::GetCapturedStderr();
        // For the row with the editor this loop has nothing to do, as no notice is open then.
        for (QMessageBox* box : notices()) {
            // The reason in the program's words, the file by its path;
            // SQLite's words and the job's location are for the log.
            const QString text = box->text();
            EXPECT_TRUE(text.contains(QStringLiteral("文件被其他程序占用"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(QString::fromStdString(dir.file(c.file)))))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("KeyValueStore"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("database is locked"))) << text.toStdString();
            box->close();
        }
        if (NewTaskWindow* e = editor()) e->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every control that writes a setting, its write refused by a held file:
// afterwards the control shows what the file holds, as the notice says
// ("设置保持原样"), and so does the tile. The controls are found as a user of a
// screen reader finds them, by their names.
TEST_F(MainWindowTest, AFailedWriteFromEveryControlLeavesItShowingWhatIsStored) {
    const std::string config = dir.file("config");
    // One of the controls below is the autostart switch, so its entry has to be kept inside the
    // test's folder.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const auto busy = MainWindow::store_busy_timeout();
    MainWindow::set_store_busy_timeout(std::chrono::milliseconds(300));
    MainWindow& w = start();
    MainWindow::set_store_busy_timeout(busy);
    // Each page's controls are there once the user has turned to it.
    made(w.tab<ControlTab>());
    made(w.tab<OtherTab>());
    // The first parameter is a null pointer that carries nothing but its type: it lets the call
    // choose the class to search for without the awkward syntax for a lambda's template arguments.
    const auto named = [&w]<class T>(T*, const char* name) -> T* {
        // The name given, or (a check box) the one its text gives.
        for (T* c : w.findChildren<T*>())
            if (c->accessibleName() == QString::fromUtf8(name) ||
                QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name) == QString::fromUtf8(name))
                return c;
        ADD_FAILURE() << "no control named " << name;
        return nullptr;
    };
    const auto slider = [&](const char* name) { return named(static_cast<QSlider*>(nullptr), name); };
    // From here on check and combo stand for these lambdas and no longer for the fixture's
    // helpers, which search by object name and not by accessible name.
    const auto check = [&](const char* name) { return named(static_cast<QCheckBox*>(nullptr), name); };
    const auto combo = [&](const char* name) { return named(static_cast<QComboBox*>(nullptr), name); };
    const auto stored_int = [&](const char* key) { return QString::number(std::get<std::int64_t>(stored(key))); };
    const auto stored_part = [&](std::size_t i) {
        return QString::number(std::get<Quad>(stored(key::task_geometry))[i]);
    };
    const auto checked = [&](const char* name) { return QString::number(check(name)->isChecked() ? 1 : 0); };
    // Reduces the stored number to on or off, to match what a check box shows: the radius is
    // stored as 25 but counts as 1.
    const auto stored_on = [&](const char* key) { return QString::number(stored_int(key) != "0" ? 1 : 0); };
    struct Case {
        const char* action;  // as the notice names it
        std::function<void()> use;
        std::function<QString()> shown;    // by the control
        std::function<QString()> stored;   // in the file afterwards
        std::function<QString()> follows;  // what else follows the setting, if anything: as it was
    };
    const auto slide = [&](const char* name) {
        // The name is captured by value because it is a parameter that is gone once slide returns.
        // The helpers captured by reference belong to the test and outlive the table.
        return [&, name] { slider(name)->triggerAction(QAbstractSlider::SliderSingleStepAdd); };
    };
    const auto shown_by_slider = [&](const char* name) {
        return [&, name] { return QString::number(slider(name)->value()); };
    };
    const auto toggle = [&](const char* name) { return [&, name] { check(name)->click(); }; };
    const auto choose_other = [&](const char* name) {
        return [&, name] {
            QComboBox* box = combo(name);
            // Takes a choice other than the present one, so that the refused value and the stored
            // one can be told apart.
            const int other = box->currentIndex() == 0 ? 1 : 0;
            box->setCurrentIndex(other);
            emit box->activated(other);
        };
    };
    const auto shown_by_combo = [&](const char* name) { return [&, name] { return combo(name)->currentText(); }; };
    const auto stored_text = [&](const char* key) {
        return [&, key] { return QString::fromStdString(std::get<std::string>(stored(key))); };
    };
    const auto margin = [&] { return named(static_cast<QAbstractSpinBox*>(nullptr), "贴边边距"); };
    const Case cases[] = {
        {"时间", slide("时间"), shown_by_slider("时间"), [&] { return stored_int(key::time_scale); }, nullptr},
        {"计数", slide("计数"), shown_by_slider("计数"), [&] { return stored_int(key::count_scale); }, nullptr},
        {"日程宽度", slide("日程宽度"), shown_by_slider("日程宽度"), [&] { return stored_part(0); }, nullptr},
        {"日程高度", slide("日程高度"), shown_by_slider("日程高度"), [&] { return stored_part(1); }, nullptr},
        {"左右边距", slide("左右边距"), shown_by_slider("左右边距"), [&] { return stored_part(2); }, nullptr},
        {"上下边距", slide("上下边距"), shown_by_slider("上下边距"), [&] { return stored_part(3); }, nullptr},
        {"是否允许开机自启", toggle("是否允许开机自启"), [&] { return checked("是否允许开机自启"); },
         [&] { return stored_on(key::auto_run); }, nullptr},
        {"是否开启磁贴的圆角功能", toggle("是否开启磁贴的圆角功能"), [&] { return checked("是否开启磁贴的圆角功能"); },
         [&] { return stored_on(key::task_radius); }, [&] { return QString::number(w.tile()->radius()); }},
        {"是否打开软件直接进入后台（自动关闭主页）", toggle("是否打开软件直接进入后台（自动关闭主页）"),
         [&] { return checked("是否打开软件直接进入后台（自动关闭主页）"); },
         [&] { return stored_on(key::reopen_to_backend); }, nullptr},
        {"是否开启全透明效果（仅Acrylic）", toggle("是否开启全透明效果（仅Acrylic）"),
         [&] { return checked("是否开启全透明效果（仅Acrylic）"); }, [&] { return stored_on(key::tile_transparent); },
         [&] { return QString::number(w.tile()->transparent()); }},
        {"是否开启磁贴的自动贴边功能", toggle("是否开启磁贴的自动贴边功能"),
         [&] { return checked("是否开启磁贴的自动贴边功能"); }, [&] { return stored_on(key::tile_auto_margin); },
         [&] { return QString::number(w.tile()->auto_margin ? 1 : 0); }},
        {"更改",
         [&] {
             QAbstractSpinBox* field = margin();
             // 17 would be accepted and differs from the stored 3, so the lock is the one reason
             // for the refusal, and a 17 left in the field would be noticed.
             field->findChild<QLineEdit*>()->setText("17");
             for (QPushButton* b : w.findChildren<QPushButton*>())
                 if (b->text() == QStringLiteral("更改")) b->click();
         },
         [&] { return margin()->text(); }, [&] { return stored_int(key::tile_auto_margin_length); },
         [&] { return QString::number(w.tile()->offset); }},
        {"磁贴主题", choose_other("磁贴主题"), shown_by_combo("磁贴主题"), stored_text(key::tile_theme_name),
         [&] { return QString::fromStdString(w.tile()->theme_name()); }},
        {"界面主题", choose_other("界面主题"), shown_by_combo("界面主题"), stored_text(key::theme_name),
         [] { return QApplication::palette().color(QPalette::Window).name(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_TRUE(w.mysetting_dict()->flush(std::chrono::seconds(30))) << "the queued writes never finished";
        // The value before is the yardstick for both later checks. With the time size at its
        // default 8, the step asks for 9, the write is refused, and the store and the slider must
        // both say 8 again.
        const QString before = c.stored();
        // What follows the setting is compared with its own earlier state, since it need not be
        // written in the same form: for the interface theme it is the window colour of the
        // application.
        const QString followed = c.follows ? c.follows() : QString();
        testing::internal::CaptureStderr();
        {
            StoreLock lock(dir.file(kSettingsStoreFile));
            c.use();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return true;
                    return false;
                },
                30000))
                << "the refusal was never told";
        }
        testing::internal::GetCapturedStderr();
        int notices = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            ++notices;
            // The notice has to name the very control that was used, and to say that the setting
            // stays as it was, which the checks below then hold it to.
            EXPECT_TRUE(box->text().contains(QStringLiteral("“%1”的更改没有保存，设置保持原样").arg(c.action)))
                << box->text().toStdString();
            box->close();
        }
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(c.stored(), before) << "the refused write reached the file";
        EXPECT_EQ(c.shown(), before) << "the control does not show what is stored";
        if (c.follows) {
            EXPECT_EQ(c.follows(), followed) << "what follows the setting does not show what is stored";
        }
        // Clears away what was replaced in this row, such as a Home tab rebuilt for a theme, so
        // that the next search by name does not find a control of the old page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(MainWindowTest, OnlyTheTileStaysOnTopAndOnlyWhileItsSwitchIsOn) {
    MainWindow& w = start();
    auto opened = [](const QString& title) -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == title) return top;
        }
        return nullptr;
    };
    struct Case {
        const char* title;
        std::function<void()> open;  // null: already there
    };
    const Case cases[] = {
        {"Tessly", nullptr},
        {"使用说明", [&] { w.help(); }},
        {"新建日程", [&] { w.create_task(); }},
        {"删除全部", [&] { w.del_all(); }},
        {"全部日程", [&] { w.all_tasks(); }},
        {"恢复默认", [&] { w.set_reset(); }},
        {"检查更新", [&] { w.set_update(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.open) c.open();
        // Compared by title among the visible windows, so a window that did not open is caught by
        // the ASSERT before its flags are read.
        QWidget* window = opened(QString::fromUtf8(c.title));
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        if (c.open) window->close();
    }
    // The wait window, as loading shows it.
    w.queue()->post("show_wait_window");
    w.relay_now();
    ASSERT_NE(w.wait_window(), nullptr);
    EXPECT_FALSE(w.wait_window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w.wait_window()->close();

    // The tile: on top while the switch is on (the default), not once it is off.
    EXPECT_TRUE(w.tile()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    check("tile_top")->click();
    // The click posts a message to the tile's queue, and the window flag changes when the tile's
    // relay handles it. Running the relay by hand saves waiting for its next turn.
    w.tile()->run_relay_now();
    EXPECT_FALSE(w.tile()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(FitInWorkArea, TheWindowAndItsFrameLieWhollyInsideTheWorkArea) {
    // Left 4, top 30, right 4, bottom 4. The rectangles in the table are the window without this
    // frame, so in an area that starts at (0, 0) the smallest allowed position is (4, 30).
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        const char* what;
        QRect client, area, want;
    };
    const Case cases[] = {
        // 1280 x 800 at scale 2: a 640 x 400 desktop less a 20-pixel panel,
        // centred on the screen's size it stood at y -33.
        {"taller than the area", QRect(70, -33, 499, 466), QRect(0, 0, 640, 380), QRect(70, 30, 499, 346)},
        {"fits: left alone", QRect(700, 300, 499, 466), QRect(0, 0, 1920, 1040), QRect(700, 300, 499, 466)},
        {"under a bottom panel", QRect(700, 600, 499, 466), QRect(0, 0, 1920, 1040), QRect(700, 570, 499, 466)},
        {"past the right edge", QRect(1500, 300, 499, 466), QRect(0, 0, 1920, 1040), QRect(1417, 300, 499, 466)},
        {"left of a second screen's area", QRect(1900, 10, 499, 466), QRect(1920, 0, 1280, 1024),
         QRect(1924, 30, 499, 466)},
        {"wider and taller", QRect(-50, -50, 499, 466), QRect(0, 0, 400, 300), QRect(4, 30, 392, 266)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect got = fit_in_work_area(c.client, frame, c.area);
        EXPECT_EQ(got, c.want);
        // The rule behind the table: window and frame together lie inside the area. It is checked
        // separately, so a wrong number in a new row does not go unnoticed.
        EXPECT_TRUE(c.area.contains(got.marginsAdded(frame)));
    }
}

TEST_F(MainWindowTest, TheMainWindowOpensInsideTheWorkAreaOfItsScreen) {
    MainWindow& w = build();
    // The available geometry leaves out panels and docks, which the full size of the screen would
    // include.
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << "frame at " << w.frameGeometry().y() << ", area " << area.height();
    // Its controls stay reachable in a window smaller than they need.
    w.resize(300, 200);
    QTest::qWait(0);
    EXPECT_TRUE(w.findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
}

TEST_F(MainWindowTest, WithoutATileTheControlsThatNeedOnlyTheSettingsStayUsable) {
    MainWindow& w = build();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.initialization_finished(); }, 20000));
    // The tile is not made: loading's messages without "show_tile".
    std::vector<std::string> messages = drain(*w.queue());
    for (const std::string& message : messages)
        if (message != "show_tile") w.queue()->post(message);
    w.relay_now();
    // Loading counts as done although there is no tile. The controls therefore cannot simply be
    // enabled as one group when it ends.
    ASSERT_TRUE(w.loading_done());
    ASSERT_EQ(w.tile(), nullptr);
    auto button = [&](const char* name) { return w.tab<HomeTab>()->findChild<QWidget*>(name); };
    struct Case {
        const char* what;
        QWidget* control;
        bool usable;
    };
    const Case cases[] = {
        {"interface theme", combo("界面主题"), true},
        {"autostart", check("auto_run"), true},
        {"start hidden", check("reopen_to_backend"), true},
        {"help", button("help"), true},
        {"restore defaults", button("set_reset"), true},
        {"counting mode", combo("计时模式"), false},
        {"tile theme", combo("磁贴主题"), false},
        {"new schedule", button("create_task"), false},
        {"all schedules", button("all_tasks"), false},
        {"always on top", check("tile_top"), false},
        {"margin", margin_field(), false},
        {"a slider", scale("title_scale")->slider, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.control, nullptr);
        // What separates the rows is whether a change would have to reach the tile: autostart and
        // the interface theme need just the settings, while the margin or a slider would have
        // nothing to act on.
        EXPECT_EQ(c.control->isEnabled(), c.usable);
    }
    // They act: a theme is stored, and so is start-hidden.
    QComboBox* box = combo("界面主题");
    box->setCurrentIndex(box->findText("midnight"));
    emit box->activated(box->currentIndex());
    EXPECT_EQ(std::get<std::string>(stored(key::theme_name)), "midnight");
    // The theme change has replaced the Home tab, and the new page must be enabled by the same
    // rule as the old one, even though no loading message follows it.
    EXPECT_TRUE(combo("界面主题")->isEnabled()) << "the rebuilt Home tab too";
    check("reopen_to_backend")->click();
    EXPECT_EQ(std::get<std::int64_t>(stored(key::reopen_to_backend)), 1);
}
