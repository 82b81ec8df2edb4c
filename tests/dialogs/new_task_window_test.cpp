// The task editor on a real tile and task store: what a save stores and
// where it is drawn, the dates it refuses, the prompt, the same-name question
// and a schedule that went away while its editor was open.
#include "dialogs/new_task_window.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/ask_window.h"
#include "dialogs/date_entry.h"
#include "dialogs/dialogs.h"
#include "dialogs/tile_fixture.h"
#include "dialogs/wait.h"
#include "tile/repeat_rules.h"
#include "tile/tile_canvas.h"

namespace {

// Each test fills the store with store(), calls make_tile(), opens editors through create() or
// edit(), and then checks both sides of a save: stored() and keys() for the records in store
// order, drawn_names() for the cards in drawn order. Windows are held in QPointer because an
// editor deletes itself once it has closed, and a plain pointer would dangle.
class Editor : public TileFixture {
protected:
    // Passing std::nullopt instead of a record selects create mode: modify_flag is 0 and there is
    // no delete button. The tile is handed to the window, so make_tile() comes first.
    QPointer<NewTaskWindow> create() {
        WindowOptions o;
        o.title = QStringLiteral("新建日程");
        o.height = 180;
        o.pre_window = tile;
        return new NewTaskWindow(tile, o, std::nullopt, now);
    }
    // The editor works on the record as it was when opened. Several editors can therefore hold the
    // same schedule while the store moves on beneath them.
    QPointer<NewTaskWindow> edit(const TaskRecord& record) {
        WindowOptions o;
        o.title = QStringLiteral("修改日程");
        o.height = 180;
        o.pre_window = tile;
        return new NewTaskWindow(tile, o, record, now);
    }
    // Sets the texts directly, with no focus event, so the rule that clears the prompt plays no
    // part. The date goes in as raw text, which lets malformed dates reach ok().
    static void set_fields(NewTaskWindow* w, const QString& name, const QString& date) {
        w->task_name_entry->setText(name);
        w->date_entry->set_text(date);
    }
    // The pointer turns null when the window object is destroyed, so this waits for the deletion
    // and not merely for the window to be hidden.
    static bool closed(const QPointer<NewTaskWindow>& w) {
        return wait_until([&] { return w.isNull(); });
    }
    // Sends the event straight to the widget, so the result does not hang on the window system
    // granting focus. sendEvent is synchronous: the effect is there on return, and the event can
    // live on the stack.
    static void focus_in(QWidget* w) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(w, &in);
    }
};

// The count is the whole days from now to midnight at the start of the date, rounded down. With
// the clock at 2022-06-07 09:30, 2022-06-08 is 14.5 hours away and gives 0, today began 9.5 hours
// ago and gives -1, and yesterday gives -2.
TEST_F(Editor, CreateStoresTheCountAtTheInstantOfSaving) {
    make_tile();
    struct Case {
        const char* what;
        QString name;  // empty: the field left as it opened
        QString date;  // empty: the date field left as it opened
        std::string want_name, want_date, want_count;
    };
    // An empty string leaves the field alone, so the row for a blank name types a single space,
    // which is stored as it is.
    const Case cases[] = {
        {"untouched fields: the prompt and today", "", "", "创建你的日程吧！", "2022-06-07", "-1"},
        {"tomorrow", "明天", "2022-06-08", "明天", "2022-06-08", "0"},
        {"typed without zeros, kept as typed", "短", "2022-6-9", "短", "2022-6-9", "1"},
        {"yesterday", "昨天", "2022-06-06", "昨天", "2022-06-06", "-2"},
        {"empty name", " ", "2023-06-07", " ", "2023-06-07", "364"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<NewTaskWindow> w = create();
        EXPECT_EQ(w->modify_flag, 0);
        EXPECT_EQ(w->del_button, nullptr);
        EXPECT_EQ(w->date_entry->text(), QStringLiteral("2022-06-07"));
        EXPECT_EQ(w->task_name_entry->text(), QStringLiteral("创建你的日程吧！"));
        if (!c.name.isEmpty()) w->task_name_entry->setText(c.name);
        if (!c.date.isEmpty()) w->date_entry->set_text(c.date);
        QTest::mouseClick(w->ok_button, Qt::LeftButton);
        ASSERT_TRUE(closed(w));
        // The record is looked up by name, so the names in the table must differ. A repeated one
        // would raise the overwrite question and the editor would not close.
        const TaskRecord r = stored(c.want_name);
        EXPECT_EQ(r.date, c.want_date);
        EXPECT_EQ(r.count, c.want_count);
        EXPECT_EQ(r.card_color, "#080808");
        EXPECT_EQ(r.text_color, "white");
        EXPECT_EQ(r.tag.size(), 5u);
    }
    // The store is kept across the cases, so the five saves add up to five cards.
    EXPECT_EQ(drawn_names().size(), 5u);  // redrawn after each save
}

TEST_F(Editor, RefusedDatesChangeNothing) {
    store("考试", "2022-06-10", "abcde");
    make_tile();
    const TaskRecord a = stored("考试");  // its count brought up to date by the tile
    // A day that does not exist, wrong separators, an empty field, a trailing space and plain
    // words. Missing zeros are no reason to refuse: the test above saves 2022-6-9.
    for (const char* date : {"2022-2-30", "2022/06/07", "", "2022-06-07 ", "明天"}) {
        SCOPED_TRACE(date);
        for (bool edit_mode : {false, true}) {
            SCOPED_TRACE(edit_mode ? "edit" : "create");
            QPointer<NewTaskWindow> w = edit_mode ? edit(a) : create();
            set_fields(w, QStringLiteral("新名字"), QString::fromUtf8(date));
            // The same refusal by both routes: a direct call lets the exception out, while a click
            // ends in a message on stderr, since an exception must not escape into Qt's event
            // delivery.
            EXPECT_THROW(w->ok(), BadDateError);
            testing::internal::CaptureStderr();
            QTest::mouseClick(w->ok_button, Qt::LeftButton);
            EXPECT_NE(testing::internal::GetCapturedStderr().find("bad date"), std::string::npos);
            // Runs pending events, deferred deletions among them, so an editor that had closed
            // itself would be gone before the null check.
            QTest::qWait(0);
            ASSERT_FALSE(w.isNull());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->task_name_entry->text(), QStringLiteral("新名字"));
            EXPECT_EQ(w->date_entry->text(), QString::fromUtf8(date));
            EXPECT_EQ(keys(), std::vector<std::string>{"考试"});
            // Compares the whole record, so a changed tag or count would show up as well as a
            // changed name or date.
            EXPECT_EQ(stored("考试"), a);
            // A refused save leaves the editor open, so the test removes it before the next round.
            delete w.data();
        }
    }
}

TEST_F(Editor, ThePromptGoesAtTheFirstFocusOnly) {
    make_tile();
    QPointer<NewTaskWindow> w = create();
    QApplication::setActiveWindow(w);
    QTest::qWait(0);
    EXPECT_EQ(w->task_name_entry->text(), QStringLiteral("创建你的日程吧！"));  // opening does not clear it
    focus_in(w->task_name_entry);
    EXPECT_EQ(w->task_name_entry->text(), "");
    // This text shares most of its characters with the prompt but is not equal to it, so a loose
    // comparison would wrongly clear it at the next focus.
    w->task_name_entry->setText(QStringLiteral("又创建你的日程了"));
    focus_in(w->date_entry->entry);
    focus_in(w->task_name_entry);
    EXPECT_EQ(w->task_name_entry->text(), QStringLiteral("又创建你的日程了"));

    // Edit mode: the same rule on the prefilled name.
    QPointer<NewTaskWindow> e = edit(store("创建你的日程吧！", "2022-06-10", "abcde"));
    EXPECT_EQ(e->task_name_entry->text(), QStringLiteral("创建你的日程吧！"));
    focus_in(e->task_name_entry);
    EXPECT_EQ(e->task_name_entry->text(), "");
    // A first focus alone is not enough to clear the field: the text must also be the prompt, or
    // editing a schedule would wipe its name.
    QPointer<NewTaskWindow> f = edit(store("运动", "2022-06-10", "fghij"));
    focus_in(f->task_name_entry);
    EXPECT_EQ(f->task_name_entry->text(), QStringLiteral("运动"));
}

TEST_F(Editor, AResavedScheduleIsDrawnBehindTheOthersWithItsCount) {
    const TaskRecord a = store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-10", "bbbbb");
    store("丙", "2022-06-10", "ccccc");
    store("早", "2022-06-08", "ddddd");
    make_tile();
    // Cards are ordered by date, and equal dates keep their store order. 早 was stored last but is
    // nearest, so it is drawn first.
    ASSERT_EQ(drawn_names(), (std::vector<std::string>{"早", "甲", "乙", "丙"}));

    QPointer<NewTaskWindow> w = edit(stored("甲"));
    EXPECT_EQ(w->modify_flag, 1);
    EXPECT_EQ(w->task_name_entry->text(), QStringLiteral("甲"));
    EXPECT_EQ(w->date_entry->text(), QStringLiteral("2022-06-10"));
    w->ok();  // unchanged: no question, a new tag, the end of the store order
    ASSERT_TRUE(closed(w));
    // Saving takes the old entry out and adds the record again at the end, so 甲 moves behind 早 in
    // the store. On the tile it only moves behind the others of its own date.
    EXPECT_EQ(keys(), (std::vector<std::string>{"乙", "丙", "早", "甲"}));
    EXPECT_NE(stored("甲").tag, a.tag);
    // From 06-07 09:30 to 06-10 00:00 is 2 days and 14.5 hours, so 2.
    EXPECT_EQ(stored("甲").count, "2");
    EXPECT_EQ(drawn_names(), (std::vector<std::string>{"早", "乙", "丙", "甲"}));
}

TEST_F(Editor, ARenamedScheduleLeavesItsOldName) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    make_tile();
    QPointer<NewTaskWindow> w = edit(stored("甲"));
    set_fields(w, QStringLiteral("丁"), QStringLiteral("2022-06-12"));
    w->ok();
    ASSERT_TRUE(closed(w));
    // The name is the store key, so a rename has to remove the old entry too. Otherwise the
    // schedule would be there twice.
    EXPECT_EQ(keys(), (std::vector<std::string>{"乙", "丁"}));
    EXPECT_EQ(stored("丁").date, "2022-06-12");
    EXPECT_EQ(drawn_names(), (std::vector<std::string>{"乙", "丁"}));
}

TEST_F(Editor, TheNameOfAnotherScheduleIsReplacedOnlyWhenConfirmed) {
    store("甲", "2022-06-10", "aaaaa");
    const TaskRecord b = store("乙", "2022-06-11", "bbbbb");
    make_tile();
    struct Case {
        const char* what;
        bool edit_mode;
        bool confirm;
    };
    // The order matters: the two cancelled cases leave the store as it was for the next one, while
    // the confirmed case uses up 甲 and replaces 乙, so it must run last.
    for (const Case c :
         {Case{"create, cancel", false, false}, Case{"edit, cancel", true, false}, Case{"edit, confirm", true, true}}) {
        SCOPED_TRACE(c.what);
        QPointer<NewTaskWindow> w = c.edit_mode ? edit(stored("甲")) : create();
        set_fields(w, QStringLiteral("乙"), QStringLiteral("2022-07-01"));
        w->ok();
        // ok() returns while the question is still open, so the answer comes later through its
        // buttons and the editor stays alive until then.
        QPointer<AskOverwriteWindow> ask = w->overwrite_ask;
        ASSERT_FALSE(ask.isNull());
        EXPECT_EQ(ask->label->text(), QStringLiteral("已存在同名日程，是否覆盖?"));
        EXPECT_LT(ask->ok_button->x(), ask->cancel_button->x());
        w->ok();  // asking again raises the same question
        EXPECT_EQ(w->overwrite_ask, ask);
        // Nothing is written before the question is answered.
        EXPECT_EQ(stored("乙"), b);
        QTest::mouseClick(c.confirm ? ask->ok_button : ask->cancel_button, Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return ask.isNull(); }));
        if (!c.confirm) {
            EXPECT_FALSE(w.isNull());
            EXPECT_EQ(keys(), (std::vector<std::string>{"甲", "乙"}));
            EXPECT_EQ(stored("乙"), b);
            // Cancelling closes the question only. The editor stays open with its fields, so the
            // test deletes it.
            delete w.data();
            continue;
        }
        ASSERT_TRUE(closed(w));
        // One record under the name, holding the edited fields; the old name is gone.
        EXPECT_EQ(keys(), std::vector<std::string>{"乙"});
        EXPECT_EQ(stored("乙").date, "2022-07-01");
        EXPECT_EQ(drawn_names(), std::vector<std::string>{"乙"});
    }
}

TEST_F(Editor, ClosingTheEditorTakesItsQuestionAlong) {
    store("乙", "2022-06-11", "bbbbb");
    make_tile();
    QPointer<NewTaskWindow> w = create();
    set_fields(w, QStringLiteral("乙"), QStringLiteral("2022-07-01"));
    w->ok();
    QPointer<AskOverwriteWindow> ask = w->overwrite_ask;
    // Closing the editor counts as no confirmation: the question goes too, and 乙 keeps its old
    // date.
    w->close();
    ASSERT_TRUE(closed(w));
    ASSERT_TRUE(wait_until([&] { return ask.isNull(); }));
    EXPECT_EQ(stored("乙").date, "2022-06-11");
}

TEST_F(Editor, AScheduleRemovedWhileItsEditorIsOpen) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    make_tile();
    // Three editors on one record. The third deletes it, which leaves the other two holding a
    // schedule the store no longer has.
    QPointer<NewTaskWindow> saving = edit(stored("甲"));
    QPointer<NewTaskWindow> deleting = edit(stored("甲"));
    QPointer<NewTaskWindow> other = edit(stored("甲"));
    other->del_task();  // another editor deletes it
    ASSERT_TRUE(closed(other));
    ASSERT_EQ(keys(), std::vector<std::string>{"乙"});

    // The new name is free and the date valid, so the missing old record is the only thing left to
    // stop this save. The key check at the end shows that 甲二 was not stored either.
    set_fields(saving, QStringLiteral("甲二"), QStringLiteral("2022-06-20"));
    EXPECT_THROW(saving->ok(), MissingKeyError);
    EXPECT_THROW(deleting->del_task(), MissingKeyError);
    testing::internal::CaptureStderr();
    QTest::mouseClick(deleting->del_button, Qt::LeftButton);
    // The message names the missing schedule.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("甲"), std::string::npos);
    QTest::qWait(0);
    EXPECT_FALSE(saving.isNull());
    EXPECT_FALSE(deleting.isNull());
    EXPECT_EQ(keys(), std::vector<std::string>{"乙"});
}

TEST_F(Editor, DeleteRemovesTheScheduleAndRedraws) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    make_tile();
    QPointer<NewTaskWindow> w = edit(stored("甲"));
    ASSERT_NE(w->del_button, nullptr);
    EXPECT_EQ(w->del_button->text(), QStringLiteral("删除"));
    EXPECT_LT(w->del_button->x(), w->ok_button->x());
    // One click is enough: the editor closes without a question in between.
    QTest::mouseClick(w->del_button, Qt::LeftButton);
    ASSERT_TRUE(closed(w));
    EXPECT_EQ(keys(), std::vector<std::string>{"乙"});
    EXPECT_EQ(drawn_names(), std::vector<std::string>{"乙"});
}

// The clock stands at 2022-06-07 09:30: 春节 2022 was 02-01, 2023's is 01-22.
TEST_F(Editor, ARepeatIsStoredAsItsNextOccurrenceWithItsRuleBeside) {
    make_tile();
    struct Case {
        const char* what;
        RepeatKind kind;
        QString date;           // as typed
        QString lunar;          // the label beside the repeat box; empty: hidden
        std::string want_date;  // the record's date field
        QString want_count;     // the count drawn on the card
    };
    // Repeats store the first occurrence on or after today. 06-07 is today and stays in 2022,
    // while 06-06 has passed and moves to 2023. 29 February falls on the 28th in 2023, which is no
    // leap year. 2021-02-12 is a lunar new year's day, and the next one is 2023-01-22, 229 days
    // ahead. The two one-off rows store the same date and differ only in the card's wording.
    const Case cases[] = {
        {"one-off, passed: the seed's negative count", RepeatKind::none, "2022-06-01", "", "2022-06-01", "-6天"},
        {"one-off counting the days since", RepeatKind::days_since, "2022-06-01", "", "2022-06-01", "已过6天"},
        {"yearly, today counts", RepeatKind::yearly_solar, "2000-06-07", "", "2022-06-07", "0天"},
        {"yearly, passed this year", RepeatKind::yearly_solar, "2021-06-06", "", "2023-06-06", "364天"},
        {"yearly from 29 February", RepeatKind::yearly_solar, "2020-02-29", "", "2023-02-28", "266天"},
        {"lunar, last year's 春节", RepeatKind::yearly_lunar, "2021-02-12", "农历 正月初一", "2023-01-22", "229天"},
        {"lunar beyond the table keeps its date", RepeatKind::yearly_lunar, "9999-12-31",
         "不在农历范围（1901-02-19 至 2100-02-08）内，按公历日期计", "9999-12-31", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("日程%1").arg(++n);
        QPointer<NewTaskWindow> w = create();
        set_fields(w, name, c.date);
        // The box lists its entries in the order of the RepeatKind values, so a kind serves as its
        // index.
        w->repeat_box->setCurrentIndex(static_cast<int>(c.kind));
        // isVisibleTo() asks whether the label would show along with its window, so the check does
        // not depend on the window being on screen.
        EXPECT_EQ(w->lunar_label->isVisibleTo(w), !c.lunar.isEmpty());
        EXPECT_EQ(w->lunar_label->text(), c.lunar);
        QTest::mouseClick(w->ok_button, Qt::LeftButton);
        ASSERT_TRUE(closed(w));
        const TaskRecord r = stored(name.toStdString());
        EXPECT_EQ(r.date, c.want_date);
        // The card shows one more than the stored count: for 2023-06-06 the record holds 363, as
        // part of today is gone, and the card says 364天.
        EXPECT_EQ(r.count, std::to_string(day_count(*parse_date(c.want_date), now())));
        // The rule keeps the date as typed, not the occurrence computed from it. Later occurrences
        // and the editor's date field start from that day.
        const RepeatRule want_rule{c.kind, *parse_date(c.date.toStdString())};
        EXPECT_EQ(rules->rule(name.toStdString()).kind, c.kind);
        // The rule is in its own file, read back as a later start reads it.
        EXPECT_EQ(RepeatRules(repeat_db.get(), logger).rule(name.toStdString()),
                  c.kind == RepeatKind::none ? RepeatRule{} : want_rule);
        if (c.want_count.isEmpty()) continue;
        bool drawn = false;
        // A card is four items in a row, with the name second and the count fourth. Hence the i +
        // 3 bound and the offsets 1 and 3.
        const auto& items = tile->canvas->items();
        for (std::size_t i = 0; i + 3 < items.size(); ++i)
            if (items[i + 1].text == name) {
                EXPECT_EQ(items[i + 3].text, c.want_count);
                drawn = true;
            }
        EXPECT_TRUE(drawn) << "no card for " << name.toStdString();
    }
}

TEST_F(Editor, ARepeatingScheduleIsEditedAsEnteredAndItsRuleFollowsRenameAndDelete) {
    make_tile();
    QPointer<NewTaskWindow> w = create();
    set_fields(w, QStringLiteral("生日"), QStringLiteral("1990-03-01"));
    w->repeat_box->setCurrentIndex(static_cast<int>(RepeatKind::yearly_solar));
    w->ok();
    ASSERT_TRUE(closed(w));
    // 1 March 2022 has passed by the clock's day, so the next occurrence is in 2023.
    EXPECT_EQ(stored("生日").date, "2023-03-01");

    // Opened again: the day it was entered and its repeat, not this year's date.
    w = edit(stored("生日"));
    EXPECT_EQ(w->date_entry->text(), QStringLiteral("1990-03-01"));
    EXPECT_EQ(w->repeat_box->currentIndex(), static_cast<int>(RepeatKind::yearly_solar));
    w->task_name_entry->setText(QStringLiteral("妈妈生日"));
    w->ok();
    ASSERT_TRUE(closed(w));
    EXPECT_EQ(keys(), std::vector<std::string>{"妈妈生日"});
    // The rule is keyed by name like the record, so it has to move with a rename. Left behind, it
    // would apply to a later schedule called 生日.
    EXPECT_EQ(rules->kind("生日"), RepeatKind::none);
    EXPECT_EQ(rules->kind("妈妈生日"), RepeatKind::yearly_solar);

    // Back to a one-off: the rule goes, the date is the one typed.
    w = edit(stored("妈妈生日"));
    // Only the repeat changes here. The date field still holds the day first entered, so that day
    // is what gets stored.
    w->repeat_box->setCurrentIndex(static_cast<int>(RepeatKind::none));
    w->ok();
    ASSERT_TRUE(closed(w));
    EXPECT_EQ(stored("妈妈生日").date, "1990-03-01");
    EXPECT_EQ(rules->size(), 0u);

    w = edit(stored("妈妈生日"));
    w->repeat_box->setCurrentIndex(static_cast<int>(RepeatKind::yearly_lunar));
    w->ok();
    ASSERT_TRUE(closed(w));
    // Makes sure there is a rule to lose. Without it, the zero after the delete would prove
    // nothing.
    ASSERT_EQ(rules->size(), 1u);
    w = edit(stored("妈妈生日"));
    QTest::mouseClick(w->del_button, Qt::LeftButton);
    ASSERT_TRUE(closed(w));
    EXPECT_TRUE(keys().empty());
    EXPECT_EQ(rules->size(), 0u);
    // Checks the rule file as well as the rules in memory, since a rule left in the file would be
    // read again at the next start.
    EXPECT_EQ(repeat_db->count(), 0);
}

TEST_F(Editor, TheRepeatBoxComesAfterTheDateInTheTabOrder) {
    make_tile();
    QPointer<NewTaskWindow> w = create();
    // The focus chain is a ring, so the walk needs places to stop. Ending at the OK button as well
    // makes the check fail when that comes before the repeat box.
    QWidget* after_date = w->date_entry->entry;
    // The calendar button sits between the field and the box.
    while (after_date && after_date != w->repeat_box && after_date != w->ok_button)
        after_date = after_date->nextInFocusChain();
    EXPECT_EQ(after_date, w->repeat_box);
    EXPECT_EQ(w->repeat_box->accessibleName(), QStringLiteral("重复"));
    EXPECT_EQ(w->repeat_box->count(), 4);
    EXPECT_EQ(w->repeat_box->currentText(), QStringLiteral("不重复"));
}

// A double-click on any of a card's four items opens the editor on its record.
TEST_F(Editor, ADoubleClickOnACardOpensTheEditor) {
    store("甲", "2022-06-10", "aaaaa");
    const TaskRecord b = store("乙", "2022-06-11", "bbbbb");
    make_tile();
    // Copies, so the click positions stay valid whatever happens to the canvas's own items while
    // editors open.
    std::vector<CanvasItem> items;
    for (const CanvasItem& item : tile->canvas->items())
        if (item.tag == "bbbbb") items.push_back(item);
    ASSERT_EQ(items.size(), 4u);
    for (const CanvasItem& item : items) {
        SCOPED_TRACE(item.kind == CanvasItem::Kind::Shape ? "shape" : item.text.toStdString());
        QPointF at = item.kind == CanvasItem::Kind::Shape ? item.path.boundingRect().center() : item.box.center();
        // Aims 3 units inside the left edge at mid height, to hit the shape itself and not a text
        // drawn over its middle.
        if (item.kind == CanvasItem::Kind::Shape) at.setX(item.path.boundingRect().left() + 3);
        const QPoint p = at.toPoint();
        // The events follow the order of a real double-click, so the handling of a single press
        // and release runs first here too.
        QTest::mousePress(tile->canvas, Qt::LeftButton, {}, p);
        QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, p);
        QTest::mouseDClick(tile->canvas, Qt::LeftButton, {}, p);
        QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, p);
        // The click hands back no window, so the editor is looked up among the top-level ones. The
        // loop keeps the last match, which is why each editor is deleted before the next item.
        NewTaskWindow* editor = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<NewTaskWindow*>(w)) editor = e;
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("修改日程"));
        EXPECT_EQ(editor->height(), 180);
        EXPECT_EQ(editor->value, b);
        EXPECT_EQ(editor->task_name_entry->text(), QStringLiteral("乙"));
        EXPECT_EQ(editor->date_entry->text(), QStringLiteral("2022-06-11"));
        delete editor;
    }
}

// Needs no tile: the day given to the constructor stands for today, which keeps the test
// independent of the real date.
TEST(DateEntry, StartsOnTodayAndWritesAPickedDay) {
    DateEntry entry(QDate(2022, 6, 7));
    EXPECT_EQ(entry.text(), QStringLiteral("2022-06-07"));
    entry.set_text(QStringLiteral("2022-6-9"));
    entry.show_calendar();
    EXPECT_EQ(entry.calendar->selectedDate(), QDate(2022, 6, 9));  // opens on the field's date
    // Picking writes the day with zeros filled in and hides the calendar.
    entry.pick(QDate(2023, 1, 2));
    EXPECT_EQ(entry.text(), QStringLiteral("2023-01-02"));
    EXPECT_FALSE(entry.calendar->isVisible());
    entry.set_text(QStringLiteral("not a date"));
    entry.show_calendar();
    // Text that is no date falls back to the constructor's day, not to the day picked before.
    EXPECT_EQ(entry.calendar->selectedDate(), QDate(2022, 6, 7));
}

}  // namespace
