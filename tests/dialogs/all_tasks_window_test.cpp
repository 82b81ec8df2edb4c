// "全部日程": every schedule in the tile's order, filtered by name as one
// types, following every change while it is open, worked by keys alone, and
// holding up against names of control characters, very long names and
// 10,000 schedules.
#include "dialogs/all_tasks_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/all_tasks_model.h"
#include "dialogs/ask_window.h"
#include "dialogs/dialogs.h"
#include "dialogs/new_task_window.h"
#include "dialogs/tile_fixture.h"
#include "dialogs/wait.h"

namespace {

// Helpers shared by the window tests. They read the open list through its model and current row,
// so they see what the filter leaves rather than everything stored. Schedules go in with store()
// before make_tile(), and open() needs the tile to exist.
class AllTasks : public TileFixture {
protected:
    void SetUp() override { TileFixture::SetUp(); }

    // Opens the list as the Home tab and the tile do.
    AllTasksWindow* open() {
        // The result comes from searching the application's windows, so each call also checks that
        // opening again gives no second list.
        open_all_tasks_window(tile);
        std::vector<AllTasksWindow*> open;
        // A closed window that is not yet destroyed can still be a top-level widget, so hidden
        // ones are left out.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<AllTasksWindow*>(w); x && x->isVisible()) open.push_back(x);
        // EXPECT rather than ASSERT: a fatal assertion needs a function returning void. With no
        // window the caller gets nullptr and has to check it.
        EXPECT_EQ(open.size(), 1u);
        return open.empty() ? nullptr : open[0];
    }
    static void activate(QWidget* w) {
        QApplication::setActiveWindow(w);
        // Activation may need the event loop to run, hence the wait. A failure here leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == w; }));
    }
    // The rows shown, each as "name | date | days | repeat".
    static std::vector<std::string> rows(const AllTasksWindow* w) {
        std::vector<std::string> out;
        // rowCount() counts the rows that pass the filter, so a filtered-out schedule does not
        // appear here.
        for (int r = 0; r < w->model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < w->model->columnCount(); ++c) cells << w->model->index(r, c).data().toString();
            out.push_back(cells.join(QStringLiteral(" | ")).toStdString());
        }
        return out;
    }
    static std::vector<std::string> names(const AllTasksWindow* w) {
        std::vector<std::string> out;
        for (int r = 0; r < w->model->rowCount(); ++r)
            out.push_back(w->model->index(r, AllTasksModel::Name).data().toString().toStdString());
        return out;
    }
    static std::string current(const AllTasksWindow* w) {
        // A negative row means nothing is chosen. The name is the record's own, which can differ
        // from the text in the cell when it holds control characters.
        const int row = w->current_row();
        return row < 0 ? "(none)" : w->model->record(row).name;
    }
    // Types into the search field as a user does, one character at a time.
    static void type(AllTasksWindow* w, const QString& text) {
        // Clearing first means that each call starts from the whole list, and that an empty text
        // just removes the filter.
        w->search->clear();
        // The character travels as the event's text with an unknown key, since Chinese characters
        // have no key code. The filter runs after each one, so a choice can change on the way to
        // the full text.
        for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w->search, Qt::Key_unknown, QString(ch), {});
    }
};

// Now is 2022-06-07 09:30, normal mode: a date n days ahead shows n天.
TEST_F(AllTasks, ListsEveryScheduleInTheTilesOrderAndFiltersAsOneTypes) {
    // Stored out of date order on purpose: a list in store order would begin with 丙 and fail.
    store("丙", "2022-06-12", "ccccc");
    store("甲", "2022-06-10", "aaaaa");
    store("Project Alpha", "2022-06-11", "ppppp");
    store("乙", "2022-06-11", "bbbbb");  // the same day: after it, in store order
    store("project beta", "2022-06-20", "qqqqq");
    // A bare string where a record belongs. The count of 5 below shows that it is neither listed
    // nor counted.
    db->set("broken", Value{std::string("broken")});  // nothing the tile can draw
    make_tile();
    AllTasksWindow* w = open();
    ASSERT_NE(w, nullptr);
    // Days run from 2022-06-07: the 10th gives 3, the 11th gives 4, the 12th gives 5 and the 20th
    // gives 13.
    EXPECT_EQ(rows(w), (std::vector<std::string>{
                           "甲 | 2022-06-10 | 3天 | 不重复",
                           "Project Alpha | 2022-06-11 | 4天 | 不重复",
                           "乙 | 2022-06-11 | 4天 | 不重复",
                           "丙 | 2022-06-12 | 5天 | 不重复",
                           "project beta | 2022-06-20 | 13天 | 不重复",
                       }));
    EXPECT_EQ(names(w), drawn_names()) << "the tile's order";
    EXPECT_EQ(w->count_label->text(), QStringLiteral("共 5 个日程"));
    // Nothing has been selected by the test, so the first row is chosen on opening.
    EXPECT_EQ(current(w), "甲");

    struct Case {
        const char* typed;
        std::vector<std::string> want;
        const char* count;
    };
    // The cases run in order on one window. "proj" finds both spellings, so case is ignored and
    // the tile's order is kept. The empty filter after "zz" must bring back all five, the short
    // form of the count, and a choice where there was none.
    const Case cases[] = {
        {"proj", {"Project Alpha", "project beta"}, "找到 2 个，共 5 个日程"},
        {"PROJECT B", {"project beta"}, "找到 1 个，共 5 个日程"},
        {"乙", {"乙"}, "找到 1 个，共 5 个日程"},
        {"zz", {}, "找到 0 个，共 5 个日程"},
        {"", {"甲", "Project Alpha", "乙", "丙", "project beta"}, "共 5 个日程"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(w, QString::fromUtf8(c.typed));
        EXPECT_EQ(names(w), c.want);
        EXPECT_EQ(w->count_label->text(), QString::fromUtf8(c.count));
        // A screen reader gets the count by its accessible name, which has to change along with
        // the visible text.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w->count_label)->text(QAccessible::Name),
                  QString::fromUtf8(c.count));
        // The first match is the chosen one; with none, nothing can be chosen.
        EXPECT_EQ(current(w), c.want.empty() ? "(none)" : c.want.front());
        EXPECT_EQ(w->edit_button->isEnabled(), !c.want.empty());
        EXPECT_EQ(w->delete_button->isEnabled(), !c.want.empty());
    }

    // The days as the tile counts them, in the mode in force.
    write_setting(*settings, key::mode, std::string(kUrgentMode));
    // Urgent mode counts one day less, so 甲 goes from 3天 to 2天. The open list is not told
    // directly: it has to follow the tile's refresh, which is why the check waits.
    tile->tasks->refresh_tasks();
    ASSERT_TRUE(wait_until([&] { return rows(w).front() == "甲 | 2022-06-10 | 2天 | 不重复"; }, 5000));

    // Opened again, the same window comes to the front.
    EXPECT_EQ(open(), w);
}

TEST_F(AllTasks, ShowsEachRepeatAndItsDaysAsTheTileDoes) {
    // The 2022 occurrence was yesterday, so the next is 2023-06-06, 365 - 1 = 364 days ahead.
    store("生日", "2021-06-06", "aaaaa");  // stored on an occurrence that has passed
    store("春节", "2022-02-01", "bbbbb");
    store("考试", "2022-06-01", "ccccc");
    // Rules are kept by schedule name, apart from the records, and are set before the tile is
    // built. The date in a rule is its origin, not the occurrence to show.
    rules->set("生日", {RepeatKind::yearly_solar, {1990, 6, 6}});
    rules->set("春节", {RepeatKind::yearly_lunar, {2021, 2, 12}});
    rules->set("考试", {RepeatKind::days_since, {2022, 6, 1}});
    make_tile();
    AllTasksWindow* w = open();
    ASSERT_NE(w, nullptr);
    // Rows are ordered by the date shown, not the one stored: 生日 was stored with the earliest date
    // but comes last. From 2022-06-07 to the lunar new year on 2023-01-22 is 229 days, and
    // 2022-06-01 lies 6 days back.
    EXPECT_EQ(rows(w), (std::vector<std::string>{
                           "考试 | 2022-06-01 | 已过6天 | 计已过天数",
                           "春节 | 2023-01-22 | 229天 | 每年（农历）",
                           "生日 | 2023-06-06 | 364天 | 每年（公历）",
                       }));
}

TEST_F(AllTasks, FollowsEveryChangeOfTheSchedulesWhileItIsOpen) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    store("丙", "2022-06-12", "ccccc");
    make_tile();
    AllTasksWindow* w = open();
    ASSERT_NE(w, nullptr);
    // Renames through the real editor, as a user would, so the list must cope with a record whose
    // name, its identity here, has changed.
    const auto rename = [&](const std::string& from, const std::string& to) {
        WindowOptions o;
        o.title = QStringLiteral("修改日程");
        // The editor destroys itself after ok(). The QPointer turns null then, which is what the
        // wait below looks for.
        QPointer<NewTaskWindow> editor = new NewTaskWindow(tile, o, stored(from), now);
        editor->task_name_entry->setText(QString::fromStdString(to));
        editor->ok();
        ASSERT_TRUE(wait_until([&] { return editor.isNull(); }));
    };
    struct Step {
        const char* what;
        const char* filter;
        std::function<void()> change;
        std::vector<std::string> want;
        const char* chosen;
    };
    // Each step works on the schedules the last one left, so their order matters: 乙 becomes 乙改,
    // then 丁, 乙二 is added, 甲 goes, then all go. A new step has to fit into that chain.
    const Step steps[] = {
        {"the chosen one renamed in its editor: still chosen",
         "",
         [&] { rename("乙", "乙改"); },
         {"甲", "乙改", "丙"},
         "乙改"},
        {"renamed out of the filter elsewhere", "乙", [&] { rename("乙改", "丁"); }, {}, "(none)"},
        {"added, matching the filter",
         "乙",
         [&] {
             // Dated the 9th, it comes before 甲 on the 10th, which is why it leads the list once
             // the filter is removed in the next step.
             tile->tasks->add_one(make_record("乙二", "2022-06-09", *parse_date("2022-06-09"), now()));
             tile->tasks->refresh_tasks();
         },
         {"乙二"},
         "乙二"},
        {"deleted elsewhere",
         "",
         [&] {
             tile->tasks->del_one("甲");
             tile->tasks->refresh_tasks();
         },
         {"乙二", "丁", "丙"},
         "乙二"},
        {"every one deleted",
         "",
         [&] {
             tile->tasks->del_all();
             tile->tasks->refresh_tasks();
         },
         {},
         "(none)"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The filter is typed before the change, so it is the change alone that must bring the
        // filtered rows up to date.
        type(w, QString::fromUtf8(s.filter));
        // Only the first step picks a row, 乙, found by the start of its description: rewording
        // that text would leave 甲 chosen and fail the step.
        if (std::string(s.what).starts_with("the chosen")) w->table->selectRow(1);
        s.change();
        ASSERT_TRUE(wait_until([&] { return names(w) == s.want; }, 5000)) << testing::PrintToString(names(w));
        EXPECT_EQ(current(w), s.chosen);
    }
    EXPECT_EQ(w->count_label->text(), QStringLiteral("共 0 个日程"));
}

TEST_F(AllTasks, KeysAloneMoveEditAndDeleteAndEscCloses) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    store("丙", "2022-06-12", "ccccc");
    make_tile();
    // Esc destroys the window at the end of this test, so a plain pointer would dangle in the last
    // wait.
    QPointer<AllTasksWindow> w = open();
    // Qt reports a focus widget only for the active window, so without this the focus checks would
    // see none.
    activate(w);
    EXPECT_EQ(QApplication::focusWidget(), w->search);

    // Tab: search, table, then the buttons.
    for (QWidget* next : std::vector<QWidget*>{w->table, w->edit_button, w->delete_button, w->close_button}) {
        // The key goes to whatever has the focus now, so one wrong stop upsets the rest. Tab in
        // the table has to leave it rather than step to the next cell.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    w->search->setFocus();

    // Down from the search field goes on in the table; Return there, in the
    // search field or on "修改", and a double-click open the editor.
    QTest::keyClick(w->search, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w->table);
    // One press does both: it moves the focus into the table and the choice from 甲 to 乙.
    EXPECT_EQ(current(w), "乙");
    struct Way {
        const char* what;
        std::function<void()> use;
        const char* opens;
    };
    // The ways build on each other: the first opens 乙 because Down chose it, and the third opens 丙
    // because the second left it chosen.
    const Way ways[] = {
        {"Return in the table", [&] { QTest::keyClick(w->table, Qt::Key_Return); }, "乙"},
        {"Enter in the search field",
         [&] {
             type(w, QStringLiteral("丙"));
             QTest::keyClick(w->search, Qt::Key_Enter);
         },
         "丙"},
        {"Space on 修改, the filter gone: the chosen one stays",
         [&] {
             // Unlike a filter that drops the chosen schedule, removing the filter keeps the
             // choice: 丙 is now the third row, and the first is not taken instead.
             type(w, QString());
             w->edit_button->setFocus();
             QTest::keyClick(w->edit_button, Qt::Key_Space);
         },
         "丙"},
        {"a double-click on a row",
         [&] {
             // visualRect() is in the viewport's coordinates, so the mouse events go to the
             // viewport and not to the table.
             const QPoint at = w->table->visualRect(w->model->index(0, AllTasksModel::Date)).center();
             QWidget* v = w->table->viewport();
             // The order of a real double-click. An item view takes a double-click on a cell that
             // was not pressed before as a plain press, and no editor would open.
             QTest::mousePress(v, Qt::LeftButton, {}, at);
             QTest::mouseRelease(v, Qt::LeftButton, {}, at);
             QTest::mouseDClick(v, Qt::LeftButton, {}, at);
             QTest::mouseRelease(v, Qt::LeftButton, {}, at);
         },
         "甲"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        way.use();
        EXPECT_EQ(editor_name(), way.opens);
    }

    // Delete in the table asks, with the focus on "取消": Esc keeps it,
    // "确认" deletes it and the list goes on with its neighbour.
    w->table->setFocus();
    w->table->selectRow(1);
    // Refusing comes first, so 乙 is still there to be asked about and deleted in the second pass.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "确认" : "Esc");
        QTest::keyClick(w->table, Qt::Key_Delete);
        const auto asks = windows<AskDelOneWindow>();
        ASSERT_EQ(asks.size(), 1u);
        QPointer<AskDelOneWindow> ask = asks[0];
        EXPECT_EQ(ask->label->text(), QStringLiteral("是否要删除日程“乙”?"));
        EXPECT_EQ(ask->focusWidget(), ask->cancel_button);
        if (confirm)
            QTest::keyClick(ask->ok_button, Qt::Key_Space);
        else
            QTest::keyClick(ask->cancel_button, Qt::Key_Escape);
        // The question has to be gone before the next pass, which expects to find exactly one.
        ASSERT_TRUE(wait_until([&] { return ask.isNull(); }));
    }
    ASSERT_TRUE(wait_until([&] { return names(w) == std::vector<std::string>{"甲", "丙"}; }, 5000));
    EXPECT_EQ(keys().size(), 2u);
    // 乙 was row 1. With it gone 丙 moves up into that row and is the one chosen.
    EXPECT_EQ(current(w), "丙");

    // The questions took the activation, so the list is made active again before it gets its last
    // key.
    activate(w);
    QTest::keyClick(w->table, Qt::Key_Escape);
    ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
    // Closing the list must not touch the stored schedules.
    EXPECT_EQ(keys().size(), 2u);
}

TEST_F(AllTasks, ReadsToAScreenReaderAsATableOfNamedCells) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    make_tile();
    AllTasksWindow* w = open();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w->table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("日程"));
    // Null when the accessible object offers no table access, in which case a reader could not
    // move by cell.
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->columnCount(), 4);
    const char* headers[] = {"名称", "日期", "天数", "重复"};
    const char* second[] = {"乙", "2022-06-11", "4天", "不重复"};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cells->columnDescription(c), QString::fromUtf8(headers[c]));
        // Row 1 is read, not the chosen row 0, so a cell has its name without being selected.
        QAccessibleInterface* cell = cells->cellAt(1, c);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(second[c]));
    }
    EXPECT_TRUE(cells->isRowSelected(0)) << "the chosen schedule";
    // The search field and the count have names of their own.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->search)->text(QAccessible::Name), QStringLiteral("搜索名称"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w->count_label)->text(QAccessible::Name),
              QStringLiteral("共 2 个日程"));
}

TEST_F(AllTasks, NamesOfControlCharactersAndVeryLongNamesShowOnOneLineWithTheWholeNameInATooltip) {
    // Wide letters with no place to break: too wide for the column, and the tooltip cannot wrap
    // them at spaces.
    const std::string latin(300, 'W');
    // `name` is what is stored, `shown` the cell's text, `found_by` a filter that must find it,
    // and `tooltip` whether hovering shows one.
    struct Case {
        const char* what;
        std::string name;
        QString shown;
        const char* found_by;
        bool tooltip;
    };
    // The literal with C0 controls is in pieces because a \x escape takes every hex digit after
    // it: "\x01b" would be a single character.
    const Case cases[] = {
        {"a tab and a newline", "tab\there\nand there", QStringLiteral("tab here and there"), "here and", false},
        {"C0, DEL and C1 controls",
         "a\x01"
         "b\x7f"
         "c\u0085d",
         QStringLiteral("a b c d"), "b c", false},
        {"line and paragraph separators", "x\u2028y\u2029z", QStringLiteral("x y z"), "y z", false},
        {"300 characters without a space", latin, QString::fromStdString(latin), "WWW", true},
        {"100,000 characters: the first 1,000", std::string(100'000, 'v'), QString(1000, QLatin1Char('v')), "vvv",
         true},
        {"short", "甲", QStringLiteral("甲"), "甲", false},
    };
    // Dates rise with the index, from 2022-06-10 to 2022-06-15, so row i of the list is case i.
    // The loops below rely on that.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        store(cases[i].name, "2022-06-" + std::to_string(10 + i), "tag" + std::to_string(i));
    make_tile();
    AllTasksWindow* w = open();
    // Which names are cut off depends on the width, so it is fixed here.
    w->resize(560, 460);
    ASSERT_EQ(w->model->rowCount(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const int row = static_cast<int>(i);
        EXPECT_EQ(w->model->index(row, AllTasksModel::Name).data().toString(), c.shown);
        EXPECT_EQ(w->model->record(row).name, c.name) << "the record stays whole";
        // A tooltip left from the case before would make a name without one look as if it had it.
        // Hiding is not immediate, so the test waits.
        QToolTip::hideText();
        ASSERT_TRUE(wait_until([] { return !QToolTip::isVisible(); }, 5000));
        const QPoint at = w->table->visualRect(w->model->index(row, AllTasksModel::Name)).center();
        // The event is sent by hand, so neither a real pointer nor the hover delay is involved.
        QHelpEvent hover(QEvent::ToolTip, at, w->table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(w->table->viewport(), &hover);
        EXPECT_EQ(QToolTip::isVisible(), c.tooltip);
        if (c.tooltip) {
            const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
            // Long names are wrapped with line breaks. Joined without a separator the lines must
            // give back the shown text exactly, so wrapping neither drops nor adds a character.
            EXPECT_EQ(lines.join(QString()), c.shown);
            const QFontMetrics fm(QToolTip::font());
            for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), 420);
        }
    }
    QToolTip::hideText();
    // The question before deleting one stays on one screen and on one line
    // per name, and names the schedule by its beginning and its end.
    const int screen_width = w->screen()->availableGeometry().width();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        w->table->selectRow(static_cast<int>(i));
        w->delete_current();
        const auto asks = windows<AskDelOneWindow>();
        ASSERT_EQ(asks.size(), 1u);
        // Lets the question be laid out before its width is measured.
        QApplication::processEvents();
        const QString question = asks[0]->label->text();
        EXPECT_TRUE(question.startsWith(QStringLiteral("是否要删除日程“")) && question.endsWith(QStringLiteral("”?")))
            << question.left(40).toStdString();
        for (const QChar ch : question) EXPECT_NE(ch.category(), QChar::Other_Control);
        EXPECT_LE(asks[0]->frameGeometry().width(), screen_width);
        // Holds for the name of 100,000 characters as well, so the question's length is bounded
        // whatever the name.
        EXPECT_LE(question.size(), 200);
        // Names shown in under 40 characters appear whole, such as "tab here and there" with 18.
        // Longer ones begin with 8 characters and an ellipsis: 300 times W gives "WWWWWWWW…".
        if (c.shown.size() < 40)
            EXPECT_EQ(question, QStringLiteral("是否要删除日程“%1”?").arg(c.shown));
        else
            EXPECT_TRUE(question.contains(c.shown.left(8) + QChar(0x2026))) << question.toStdString();
        // Destroyed without an answer, so nothing is deleted and the rows still match the cases.
        // The key count after the loop confirms it.
        delete asks[0];
    }
    EXPECT_EQ(keys().size(), std::size(cases));
    // Filtered by what is shown: across a control character too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->search->setText(QString::fromUtf8(c.found_by));
        // "here and" matches only because the newline between the two words is filtered as the
        // space it is shown as.
        const std::vector<std::string> found = names(w);
        EXPECT_NE(std::find(found.begin(), found.end(), c.shown.toStdString()), found.end());
    }
}

// The model alone, without tile or window, so no drawing is involved.
TEST(AllTasksModel, FiltersTenThousandSchedulesKeepingTheirOrder) {
    std::vector<TaskRecord> records;
    // All have the same date, so the order expected below is simply the order given.
    for (int i = 0; i < 10'000; ++i)
        records.push_back({"日程 " + std::to_string(i), "2030-01-01", std::to_string(i), kCardColor,
                           "t" + std::to_string(i), kTextColor});
    AllTasksModel model;
    model.set_records(records, kNormalMode);
    EXPECT_EQ(model.rowCount(), 10'000);
    // The last record holds "9999" and normal mode shows one more, hence 10000天.
    EXPECT_EQ(model.index(9'999, AllTasksModel::Days).data().toString(), QStringLiteral("10000天"));
    const auto first_names = [&](int n) {
        std::vector<std::string> out;
        // The minimum keeps the loop within the model when a filter leaves fewer than n rows.
        for (int r = 0; r < std::min(n, model.rowCount()); ++r)
            out.push_back(model.index(r, AllTasksModel::Name).data().toString().toStdString());
        return out;
    };
    // The counts follow from the digits after "日程 ": with 1 they are 1, 10 to 19, 100 to 199 and
    // 1000 to 1999, 1,111 in all. No number has five digits, so 12999 finds none, and the shorter
    // filter after it must bring back 11 rows from an empty list.
    struct Case {
        const char* filter;
        int rows;
        std::vector<std::string> first;
    };
    // Typed one character after another, then a character taken back.
    const Case cases[] = {
        {"日程 1", 1 + 10 + 100 + 1000, {"日程 1", "日程 10", "日程 11"}},
        {"日程 12", 1 + 10 + 100, {"日程 12", "日程 120", "日程 121"}},
        {"日程 129", 1 + 10, {"日程 129", "日程 1290", "日程 1291"}},
        {"日程 1299", 1, {"日程 1299"}},
        {"日程 12999", 0, {}},
        {"日程 129", 11, {"日程 129", "日程 1290", "日程 1291"}},
        {"", 10'000, {"日程 0", "日程 1", "日程 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        model.set_filter(QString::fromUtf8(c.filter));
        EXPECT_EQ(model.rowCount(), c.rows);
        EXPECT_EQ(first_names(3), c.first);
        // The total counts the records held, so a filter must leave it alone, even one that
        // matches nothing.
        EXPECT_EQ(model.total(), 10'000);
    }
}

}  // namespace
