// The dialogs for keyboard and screen-reader users: names and roles, the
// keys, the date field's refusal, and what each dialog says when the store
// refuses its action.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "app/theme_style.h"
#include "dialogs/all_tasks_model.h"
#include "dialogs/all_tasks_window.h"
#include "dialogs/ask_window.h"
#include "dialogs/date_entry.h"
#include "dialogs/failure_text.h"
#include "dialogs/help_window.h"
#include "dialogs/html_text_view.h"
#include "dialogs/new_task_window.h"
#include "dialogs/tile_fixture.h"
#include "dialogs/wait.h"
#include "support/sqlite_lock.h"

namespace {

// Drives the editor, the questions, the help and the list of all schedules with key presses,
// clicks and Qt's accessibility interfaces, then checks the stores, the tile and the texts shown.
// The helpers return a fresh window as a raw pointer. An answered window deletes itself, so tests
// that answer one keep a QPointer and wait for null, while a window left open is deleted by the
// test. Several tests run a table of cases against one store, so a case must either leave the
// store as it found it or be followed by cases that expect its result.
class DialogAccess : public TileFixture {
protected:
    NewTaskWindow* create() {
        WindowOptions o;
        o.title = QStringLiteral("新建日程");
        o.height = 180;
        // No record is passed, which makes this the editor for a new schedule; edit() passes the
        // one to change.
        return new NewTaskWindow(tile, o, std::nullopt, now);
    }
    NewTaskWindow* edit(const TaskRecord& record) {
        WindowOptions o;
        o.title = QStringLiteral("修改日程");
        o.height = 180;
        return new NewTaskWindow(tile, o, record, now);
    }
    AskDelWindow* ask_del() {
        WindowOptions o;
        o.title = QStringLiteral("删除全部");
        o.height = 150;
        return new AskDelWindow(tile, o);
    }
    AskResetWindow* ask_reset(
        std::function<void()> reset, std::function<void()> exit = [] {}) {
        WindowOptions o;
        o.title = QStringLiteral("恢复默认");
        o.height = 150;
        return new AskResetWindow(nullptr, std::move(reset), std::move(exit), o);
    }
    HelpWindow* help() {
        WindowOptions o;
        o.title = QStringLiteral("使用说明");
        o.width = 1000;
        o.height = 600;
        // The tests never write missing.md, so the window opens without that file. The test that
        // needs real content calls load_file afterwards.
        return new HelpWindow(QString::fromStdString(dir.file("missing.md")), o);
    }
    AllTasksWindow* all_tasks() {
        WindowOptions o;
        o.title = QStringLiteral("全部日程");
        o.width = 560;
        o.height = 460;
        return new AllTasksWindow(tile, o);
    }
    // Brings the window to the front, as the window manager does when it opens.
    static void activate(QWidget* w) {
        QApplication::setActiveWindow(w);
        // Key presses are sent to the focus widget, and QApplication reports one only for an
        // active window, so callers activate before they ask for it. ASSERT_TRUE needs a function
        // returning void, and its failure leaves activate() only.
        ASSERT_TRUE(wait_until([&] { return QApplication::activeWindow() == w; }));
    }
    static QString name_of(QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); }
    // How many times a screen reader finds the text among the names and
    // descriptions of the object and everything in it.
    static int times_said(QAccessibleInterface* i, const QString& text) {
        if (!i) return 0;
        // Each match adds one, so an element giving the text as both its name and its description
        // counts twice. That is how a question read out twice is caught.
        int n = (i->text(QAccessible::Name) == text) + (i->text(QAccessible::Description) == text);
        for (int k = 0; k < i->childCount(); ++k) n += times_said(i->child(k), text);
        return n;
    }
};

TEST_F(DialogAccess, EveryWindowHasItsRoleAndEveryControlAName) {
    make_tile();
    const TaskRecord a = store("甲", "2022-06-10", "aaaaa");
    struct Case {
        const char* what;
        std::function<QWidget*()> open;
        QAccessible::Role role;
        QString question;  // said once, by the alert's text
    };
    // The empty reset function is never called, because this test deletes each window without
    // answering it.
    const Case cases[] = {
        {"editor, create", [&] { return create(); }, QAccessible::Dialog, ""},
        {"editor, edit", [&] { return edit(a); }, QAccessible::Dialog, ""},
        {"delete all", [&] { return ask_del(); }, QAccessible::AlertMessage, "是否要删除全部?"},
        {"restore defaults", [&] { return ask_reset({}); }, QAccessible::AlertMessage,
         "是否要恢复默认（自动关闭软件）?\n所有日程都将被删除，设置恢复为默认值。"},
        {"help", [&] { return help(); }, QAccessible::Dialog, ""},
        {"all schedules", [&] { return all_tasks(); }, QAccessible::Dialog, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* w = c.open();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), c.role);
        EXPECT_EQ(window->text(QAccessible::Name), w->windowTitle());
        if (!c.question.isEmpty()) {
            EXPECT_EQ(times_said(window, c.question), 1);
        }
        int controls = 0;
        for (QWidget* child : w->findChildren<QWidget*>()) {
            // isVisibleTo() tells whether the child would show together with w, so controls hidden
            // on purpose are left out even if w itself is not on screen.
            if (!child->isVisibleTo(w)) continue;
            // Only widgets the user operates need a name here; labels and plain containers are
            // passed over.
            if (!qobject_cast<QLineEdit*>(child) && !qobject_cast<QAbstractButton*>(child) &&
                !qobject_cast<QTextEdit*>(child) && !qobject_cast<QComboBox*>(child) &&
                !qobject_cast<QTableView*>(child))
                continue;
            ++controls;
            EXPECT_FALSE(name_of(child).trimmed().isEmpty()) << child->metaObject()->className();
        }
        // Guards against a loop that passes because it met no controls at all.
        EXPECT_GE(controls, 2);
        delete w;
    }
}

// The help as a screen reader reads it: a read-only document, by line and by
// word at the caret, its headings and links as children, a link's action
// opening it.
TEST_F(DialogAccess, TheHelpIsADocumentReadAtItsCaret) {
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before load_file reads it. Binary mode keeps the line ends as written.
    std::ofstream(dir.file("help.md"), std::ios::binary)
        << "# 标题\n\n第一段文字。\n\n## 小节\n\n见 [网站](https://example.com/) 即可。\n";
    WindowOptions o;
    o.title = QStringLiteral("使用说明");
    o.width = 1000;
    o.height = 600;
    auto* w = new HelpWindow(QString::fromStdString(dir.file("missing.md")), o);
    ASSERT_TRUE(w->load_file(QString::fromStdString(dir.file("help.md"))));
    std::vector<QUrl> opened;
    // Replaces the view's way of opening links, so that following one is recorded in the vector.
    w->HtmlView->open_link = [&](const QUrl& url) { opened.push_back(url); };
    // Qt owns the interfaces it hands out, so neither this one nor the children below are deleted
    // here.
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(w->HtmlView);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->role(), QAccessible::Document);
    EXPECT_TRUE(doc->state().readOnly);
    EXPECT_TRUE(doc->state().focusable);
    QAccessibleTextInterface* text = doc->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), w->HtmlView->toPlainText());

    struct Case {
        const char* what;
        int offset;
        QAccessible::TextBoundaryType unit;
        QString want;
    };
    // Offsets count characters of the plain text: the heading takes 0 and 1, its newline 2, and
    // the paragraph starts at 3. Offset 4 is therefore its second character, "一", and lies in the
    // middle of its line.
    const Case cases[] = {
        {"the heading's line", 1, QAccessible::LineBoundary, "标题\n"},
        {"a paragraph's line", 4, QAccessible::LineBoundary, "第一段文字。\n"},
        {"the last line, from its end", text->characterCount(), QAccessible::LineBoundary, "见 网站 即可。 "},
        {"a word of Chinese: one character", 4, QAccessible::WordBoundary, "一"},
        {"past the end, no word", text->characterCount(), QAccessible::WordBoundary, ""},
        {"past the end, no sentence", text->characterCount(), QAccessible::SentenceBoundary, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int start = -1, end = -1;
        EXPECT_EQ(text->textAtOffset(c.offset, c.unit, &start, &end), c.want);
        // The offsets returned must enclose the same text, with the end exclusive. For the
        // paragraph's line that is 3 to 10: six characters and the newline.
        EXPECT_EQ(text->text(start, end), c.want);
    }
    // The lines follow each other: after the first comes the second.
    int start = -1, end = -1;
    EXPECT_EQ(text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end), "第一段文字。\n");
    // Continues from the start just returned, 3, which is passed by value before the call
    // overwrites it. The line before it is the heading again.
    EXPECT_EQ(text->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end), "标题\n");

    // The caret is the view's own, both ways.
    text->setCursorPosition(4);
    EXPECT_EQ(w->HtmlView->textCursor().position(), 4);
    // The other direction: the key moves the caret in the view, and the interface has to report
    // the new position.
    QTest::keyClick(w->HtmlView, Qt::Key_Down);
    EXPECT_GT(text->cursorPosition(), 4);

    // Headings and links after the view's own children.
    std::vector<std::pair<QAccessible::Role, QString>> parts;
    QAccessibleInterface* link = nullptr;
    for (int i = 0; i < doc->childCount(); ++i) {
        QAccessibleInterface* child = doc->child(i);
        ASSERT_NE(child, nullptr);
        // The index and the child have to agree both ways, for the view's own children as well as
        // for the headings and links.
        EXPECT_EQ(doc->indexOfChild(child), i);
        // The view's own children, such as its scroll area parts, are checked for their index only
        // and do not enter the list.
        if (child->role() != QAccessible::Heading && child->role() != QAccessible::Link) continue;
        EXPECT_EQ(child->parent(), doc);
        parts.emplace_back(child->role(), child->text(QAccessible::Name));
        if (child->role() == QAccessible::Link) link = child;
    }
    const std::vector<std::pair<QAccessible::Role, QString>> want = {
        {QAccessible::Heading, "标题"}, {QAccessible::Heading, "小节"}, {QAccessible::Link, "网站"}};
    EXPECT_EQ(parts, want);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->actionInterface(), nullptr);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://example.com/")});
    delete w;
}

TEST_F(DialogAccess, KeysAndTheFirstFocus) {
    make_tile();
    store("甲", "2022-06-10", "aaaaa");
    // The schedule was stored after the tile was made, so the tile has to read it in before the
    // drawn cards are counted.
    tile->tasks->refresh_tasks();
    int resets = 0;
    struct Case {
        const char* what;
        std::function<QWidget*()> open;
        std::function<QWidget*(QWidget*)> first_focus;
        Qt::Key key;
        std::function<bool()> done;  // what the key brought about, besides closing
    };
    // The casts in these functions rely on each being paired with a case that opens that type of
    // window.
    const auto editor_focus = [](QWidget* w) { return static_cast<NewTaskWindow*>(w)->task_name_entry; };
    const auto cancel_focus = [](QWidget* w) { return static_cast<AskWindow*>(w)->cancel_button; };
    // The order matters. The store starts with one schedule, Esc in the editor leaves it at one,
    // and Return adds a second. The later cases expect two, so any of them that deleted something
    // would show.
    const Case cases[] = {
        {"editor, Esc", [&] { return create(); }, editor_focus, Qt::Key_Escape, [&] { return keys().size() == 1; }},
        {"editor, Return in the name field confirms", [&] { return create(); }, editor_focus, Qt::Key_Return,
         [&] { return keys().size() == 2 && drawn_names().size() == 2; }},
        {"delete all, Esc", [&] { return ask_del(); }, cancel_focus, Qt::Key_Escape,
         [&] { return keys().size() == 2; }},
        {"delete all, Return on 取消", [&] { return ask_del(); }, cancel_focus, Qt::Key_Return,
         [&] { return keys().size() == 2; }},
        {"restore defaults, Return on 取消", [&] { return ask_reset([&] { ++resets; }); }, cancel_focus, Qt::Key_Return,
         [&] { return resets == 0; }},
        {"restore defaults, Esc", [&] { return ask_reset([&] { ++resets; }); }, cancel_focus, Qt::Key_Escape,
         [&] { return resets == 0; }},
        {"help, Esc", [&] { return help(); }, nullptr, Qt::Key_Escape, [] { return true; }},
        {"all schedules, Esc", [&] { return all_tasks(); },
         [](QWidget* w) { return static_cast<AllTasksWindow*>(w)->search; }, Qt::Key_Escape,
         [&] { return keys().size() == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QWidget> w = c.open();
        activate(w);
        // The help has no expected first focus, so nothing is checked for it.
        if (c.first_focus) {
            EXPECT_EQ(QApplication::focusWidget(), c.first_focus(w));
        }
        // Without a focused widget the key goes to the window itself.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.data();
        QTest::keyClick(target, c.key);
        ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
        EXPECT_TRUE(c.done());
    }

    // Return on a focused button clicks it: "确认" of delete-all, reached by Tab.
    QPointer<AskDelWindow> d = ask_del();
    activate(d);
    // The question opens with the focus on "取消", so one step back in the tab order has to land on
    // "确认".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), d->ok_button);
    QTest::keyClick(d->ok_button, Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return d.isNull(); }));
    EXPECT_TRUE(keys().empty());
}

// Every key that answers a dialog, on every control that can hold the focus
// there (and on none): Return and both Enters press the focused button, else
// the dialog's default one ("取消" for the questions that destroy, "确认" in
// the editor); Esc cancels. The questions are also asked after a refusal, so
// that the focus can rest on the message, and the window has grown to show it.
TEST_F(DialogAccess, EveryAnsweringKeyOnEveryControl) {
    store("甲", "2022-06-10", "aaaaa");
    make_tile();
    int resets = 0;
    std::string long_reason;
    // 30 times 23 characters make 690, far more than fits on one line, so the label has to wrap
    // and the window has to grow beyond its initial height of 150.
    for (int i = 0; i < 30; ++i) long_reason += "the disk is in trouble ";
    struct Key {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool answers;  // presses a button; else it cancels
    };
    // Return and Enter are different key codes in Qt, and the keypad's Enter differs from the
    // plain one only by its modifier, so each gets a row.
    const Key keys_[] = {{"Return", Qt::Key_Return, Qt::NoModifier, true},
                         {"Enter", Qt::Key_Enter, Qt::NoModifier, true},
                         {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
                         {"Esc", Qt::Key_Escape, Qt::NoModifier, false}};
    // The trace prints these as numbers, from 0 for nothing to 5 for date_field; "focus 2" in a
    // failure means cancel.
    enum Focus { nothing, ok, cancel, message, name_field, date_field };
    struct Dialog {
        const char* what;
        std::function<QWidget*()> open;
        std::vector<Focus> focus;
        bool confirms_by_default;
        std::function<bool()> confirmed;
    };
    const auto refused_reset = [&] {
        // Refused once, with a long reason: the message is shown, the
        // question stays.
        auto fails = std::make_shared<bool>(true);
        // The callback outlives this lambda, so the flag is shared and the reason copied into it;
        // resets is captured by reference and belongs to the test. The exchange returns true on
        // the first call, which throws, and false from then on, when the reset counts.
        QWidget* w = ask_reset([&resets, fails, long_reason] {
            if (std::exchange(*fails, false)) throw std::runtime_error(long_reason);
            ++resets;
        });
        QTest::mouseClick(static_cast<AskWindow*>(w)->ok_button, Qt::LeftButton);
        // EXPECT rather than ASSERT, because this lambda returns a value and ASSERT needs a void
        // function.
        EXPECT_TRUE(wait_until([&] { return static_cast<AskWindow*>(w)->error_label->isVisible(); }));
        return w;
    };
    const Dialog dialogs[] = {
        {"delete all", [&] { return ask_del(); }, {nothing, ok, cancel}, false, [&] { return keys().empty(); }},
        {"restore defaults",
         [&] { return ask_reset([&] { ++resets; }); },
         {nothing, ok, cancel},
         false,
         [&] { return resets > 0; }},
        {"restore defaults, after a refusal",
         refused_reset,
         {nothing, ok, cancel, message},
         false,
         [&] { return resets > 0; }},
        {"editor",
         [&] { return create(); },
         {nothing, ok, name_field, date_field},
         true,
         [&] { return keys().size() == 2; }},
    };
    for (const Dialog& d : dialogs) {
        for (const Focus focus : d.focus) {
            for (const Key& k : keys_) {
                SCOPED_TRACE(std::string(d.what) + ", focus " + std::to_string(focus) + ", " + k.what);
                // Set back for each combination, so that resets > 0 speaks of this dialog only.
                // The refused attempt made while opening throws before it counts.
                resets = 0;
                QPointer<QWidget> w = d.open();
                activate(w);
                QWidget* target = nullptr;
                // Only the questions derive from AskWindow; for the editor the cast gives null.
                if (auto* a = qobject_cast<AskWindow*>(w.data())) {
                    if (a->error_label->isVisible()) {
                        // Grown to show the whole message.
                        EXPECT_GT(a->height(), 150);
                        // The height a wrapped label needs at its present width; anything less
                        // would cut off lines of the message.
                        EXPECT_GE(a->error_label->height(), a->error_label->heightForWidth(a->error_label->width()));
                    }
                    // With focus nothing the last branch is chosen as well, but the target is
                    // replaced by the window below.
                    target = focus == ok       ? static_cast<QWidget*>(a->ok_button)
                             : focus == cancel ? static_cast<QWidget*>(a->cancel_button)
                                               : a->error_label;
                } else {
                    auto* e = static_cast<NewTaskWindow*>(w.data());
                    // The name must differ from the stored "甲", so that confirming makes two
                    // schedules, and it is the name erased again afterwards.
                    e->task_name_entry->setText(QStringLiteral("乙"));
                    target = focus == ok           ? static_cast<QWidget*>(e->ok_button)
                             : focus == name_field ? static_cast<QWidget*>(e->task_name_entry)
                                                   : e->date_entry->findChild<QLineEdit*>();
                }
                if (focus == nothing) {
                    // With no control focused the key is sent to the window, which leaves the
                    // answer to the default button.
                    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
                    target = w;
                } else {
                    target->setFocus(Qt::TabFocusReason);
                    // Proves that the control took the focus. Otherwise the key would be tested on
                    // a widget no user could have reached that way.
                    ASSERT_EQ(QApplication::focusWidget(), target);
                }
                QTest::keyClick(target, k.key, k.mods);
                ASSERT_TRUE(wait_until([&] { return w.isNull(); }, 10000)) << "the key left the dialog open";
                // Return in the editor's date field: focus is not cancel and the editor confirms
                // by default, so this is true and the schedule is expected. Return on a question's
                // message gives false, since the default there is "取消".
                const bool pressed_ok = focus == ok || (focus != cancel && d.confirms_by_default);
                // Esc has answers false, so nothing may be confirmed even with the focus on "确认".
                EXPECT_EQ(d.confirmed(), k.answers && pressed_ok);
                // Here and in the next line the store is put back to the single schedule "甲" for
                // the next combination: a confirmed editor has added "乙", a confirmed deletion has
                // emptied the store.
                if (d.confirmed() && keys().size() == 2) tile->tasks->mydb_dict->write_now({Change::erase("乙")});
                if (keys().empty()) store("甲", "2022-06-10", "aaaaa");
            }
        }
    }
}

// What the store says went wrong, in the words the user reads: every kind of
// failure, and a restore of defaults that changed nothing, by step and file.
TEST(FailureText, EveryKindInTheProgramsWords) {
    struct Kind {
        StoreFailure kind;
        const char* told;
    };
    // Each known kind has fixed words and ignores the store's message. The kind other falls back
    // to that message.
    const Kind kinds[] = {
        {StoreFailure::locked, "文件被其他程序占用"}, {StoreFailure::read_only, "文件只读，无法写入"},
        {StoreFailure::disk_full, "磁盘已满"},        {StoreFailure::cannot_open, "无法打开文件"},
        {StoreFailure::io_error, "磁盘读写错误"},     {StoreFailure::damaged, "文件已损坏"},
        {StoreFailure::other, "SQLite's own words"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.told);
        // The part in square brackets is for the log. In the row for other, only "SQLite's own
        // words" may remain of this text.
        const StoreError e(k.kind, "SQLite's own words [KeyValueStore::set('a') on 'x', queued by thread 1]");
        EXPECT_EQ(failure_reason_text(e), QString::fromUtf8(k.told));
        // A path is appended in full-width brackets and with the platform's separators, so the
        // expected text is built with toNativeSeparators too.
        EXPECT_EQ(failure_reason_text(e, "/data/my_db.sqlite"), QString::fromUtf8(k.told) + QStringLiteral("（") +
                                                                    QDir::toNativeSeparators("/data/my_db.sqlite") +
                                                                    QStringLiteral("）"));
    }
    using Step = ResetError::Step;
    using Files = ResetError::Files;
    struct Reset {
        Step step;
        Files files;
        const char* told;
    };
    // The failure kind is the same in every row, so the texts differ only by step and file. Whole
    // texts are compared, so the English message passed in must not appear.
    const Reset resets[] = {
        {Step::open, Files::tasks, "未做任何更改：无法打开日程文件 my_db.sqlite（磁盘已满）"},
        {Step::open, Files::settings, "未做任何更改：无法打开设置文件 my_setting.sqlite（磁盘已满）"},
        {Step::write, Files::tasks, "未做任何更改：日程文件 my_db.sqlite 无法写入（磁盘已满）"},
        {Step::write, Files::settings, "未做任何更改：设置文件 my_setting.sqlite 无法写入（磁盘已满）"},
        {Step::write, Files::both,
         "未做任何更改：日程文件 my_db.sqlite 和设置文件 my_setting.sqlite 无法写入（磁盘已满）"},
    };
    for (const Reset& r : resets) {
        SCOPED_TRACE(r.told);
        EXPECT_EQ(reset_failure_text(ResetError(r.step, r.files, StoreFailure::disk_full, "database or disk is full")),
                  QString::fromUtf8(r.told));
    }
}

TEST_F(DialogAccess, TheCalendarOpensFromTheKeyboardAndARefusalClearsWhenTheDateIsValid) {
    make_tile();
    QPointer<NewTaskWindow> w = create();
    activate(w);
    DateEntry* d = w->date_entry;
    EXPECT_TRUE(d->button->focusPolicy() & Qt::TabFocus);
    // Alt+Down and F4 each have to open the calendar. It is hidden after each round, so the second
    // key cannot pass on what the first one opened.
    for (auto [key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
        // Set in every round, because the open calendar may have taken the focus.
        d->entry->setFocus();
        QTest::keyClick(d->entry, key, mods);
        EXPECT_TRUE(d->calendar->isVisible());
        d->calendar->hide();
    }

    // All the signs must appear together: the property, the style, the tool tip and the
    // description a screen reader reads. The counterpart below requires every one of them to be
    // gone.
    const auto refused = [&] {
        return d->entry->property("invalid").toBool() && !d->entry->styleSheet().isEmpty() &&
               !d->entry->toolTip().isEmpty() &&
               !QAccessible::queryAccessibleInterface(d->entry)->text(QAccessible::Description).isEmpty();
    };
    const auto clear = [&] {
        return !d->entry->property("invalid").toBool() && d->entry->styleSheet().isEmpty() &&
               d->entry->toolTip().isEmpty() && d->entry->accessibleDescription().isEmpty();
    };
    // Picked from the calendar, typed, or set whole: each valid date clears it.
    for (const char* how : {"picked", "typed"}) {
        SCOPED_TRACE(how);
        // A well-formed text for a day that does not exist: February never has 30 days.
        d->set_text(QStringLiteral("2022-2-30"));
        // ok() is called directly so that its exception reaches the test. Clicking the button with
        // the same date shows a message instead, as the theme test does.
        EXPECT_THROW(w->ok(), BadDateError);
        EXPECT_TRUE(refused());
        if (std::string(how) == "picked") {
            d->pick(QDate(2022, 6, 20));
        } else {
            d->entry->clear();
            QTest::keyClicks(d->entry, "2022-6-");
            EXPECT_TRUE(refused());  // no date yet
            // Only with these digits does the text become a full date, 2022-6-21, and the refusal
            // has to go without another attempt to confirm.
            QTest::keyClicks(d->entry, "21");
        }
        EXPECT_TRUE(clear());
    }
    delete w.data();
}

TEST_F(DialogAccess, AStoreThatRefusesKeepsTheScreenAsTheStoreIs) {
    store("甲", "2022-06-10", "aaaaa");
    store("乙", "2022-06-11", "bbbbb");
    make_tile();
    // Every case is refused, so this one snapshot stays valid for all of them, and a case that
    // changed something would fail its own comparison.
    const std::vector<std::string> before = keys();
    const std::string settings_before = settings_record(*settings);
    bool exited = false;
    struct Case {
        const char* what;
        const char* held;  // the file another program holds
        std::function<QWidget*()> open;
        std::function<QPushButton*(QWidget*)> confirm;
        std::function<QLabel*(QWidget*)> error;
        const char* says;
    };
    const auto ask_ok = [](QWidget* w) { return static_cast<AskWindow*>(w)->ok_button; };
    const auto ask_error = [](QWidget* w) { return static_cast<AskWindow*>(w)->error_label; };
    const auto editor_ok = [](QWidget* w) { return static_cast<NewTaskWindow*>(w)->ok_button; };
    const auto editor_error = [](QWidget* w) { return static_cast<NewTaskWindow*>(w)->error_label; };
    const auto reset = [&] { reset_stores(dir.str(), logger, kBusy); };
    // The functions run only when their case is reached, so the editor for an existing schedule
    // reads its record then and not while the table is built.
    const Case cases[] = {
        {"delete all", kTaskStoreFile, [&] { return ask_del(); }, ask_ok, ask_error, "删除失败"},
        {"restore defaults, schedules held", kTaskStoreFile, [&] { return ask_reset(reset, [&] { exited = true; }); },
         ask_ok, ask_error, "未做任何更改"},
        {"restore defaults, settings held", kSettingsStoreFile,
         [&] { return ask_reset(reset, [&] { exited = true; }); }, ask_ok, ask_error, "未做任何更改"},
        {"new schedule", kTaskStoreFile, [&] { return create(); }, editor_ok, editor_error, "确认失败"},
        {"edit", kTaskStoreFile, [&] { return edit(stored("甲")); }, editor_ok, editor_error, "确认失败"},
        // The list and the cards read what the tile holds, never the file:
        // what can be refused is the question that deletes.
        {"delete one", kTaskStoreFile,
         [&] {
             WindowOptions o;
             o.title = QStringLiteral("删除日程");
             o.height = 150;
             o.pre_window = tile;
             return new AskDelOneWindow(tile, "甲", o);
         },
         ask_ok, ask_error, "操作失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened before the file is held, so the refusal comes from confirming and not from
        // opening the dialog.
        QPointer<QWidget> w = c.open();
        {
            // The hold ends with this inner block, before the checks below read the stores again.
            SqliteHold hold(dir.file(c.held), SqliteHold::exclusive);
            QTest::mouseClick(c.confirm(w), Qt::LeftButton);
            // Held until the refusal is known (the write waits on the
            // store's worker, not here).
            EXPECT_TRUE(wait_until([&] { return w && c.error(w)->isVisible(); })) << "the refusal was never shown";
        }
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(w->isVisible());
        QLabel* error = c.error(w);
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(error->text().contains(QString::fromUtf8(c.says))) << error->text().toStdString();
        // In words the user can act on; the store's own report goes to the log.
        EXPECT_TRUE(error->text().contains(QStringLiteral("文件被其他程序占用"))) << error->text().toStdString();
        EXPECT_FALSE(error->text().contains(QStringLiteral("KeyValueStore"))) << error->text().toStdString();
        // The label's name must be its complete text, so that a screen reader says what is shown.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(error)->text(QAccessible::Name), error->text());
        EXPECT_EQ(keys(), before);
        EXPECT_EQ(settings_record(*settings), settings_before);
        // The cards must still match the store: a tile that dropped them before the write
        // succeeded would fail here.
        EXPECT_EQ(drawn_names(), (std::vector<std::string>{"甲", "乙"}));
        EXPECT_FALSE(exited);
        // A refused dialog stays open, so the test has to delete it before the next case.
        delete w.data();
    }
}

TEST_F(DialogAccess, TheMessagesAreReadableInEveryTheme) {
    // Three schedules, because rows 0, 1 and 2 of the list are examined below. Each name serves as
    // the text as well.
    for (const char* name : {"甲", "乙", "丙"}) store(name, "2022-06-10", name);
    make_tile();
    ThemeStyle style;
    for (const QString& name : ThemeStyle::theme_names()) {
        SCOPED_TRACE(name.toStdString());
        // The theme is applied before the windows are created, so they are built and drawn in it.
        ASSERT_TRUE(style.theme_use(name));
        // A reset that throws brings up the question's message; the impossible date set below does
        // the same for the editor.
        AskWindow* ask = ask_reset([] { throw std::runtime_error("disk full"); });
        NewTaskWindow* editor = create();
        editor->date_entry->set_text(QStringLiteral("2022-2-30"));
        // Only the first tuple spells out its type; the second one's braces take theirs from it.
        // Both windows exist before the first click.
        for (auto [window, button, label] :
             {std::tuple<QWidget*, QPushButton*, QLabel*>{ask, ask->ok_button, ask->error_label},
              {editor, editor->ok_button, editor->error_label}}) {
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(wait_until([&] { return label->isVisible(); }));
            // As drawn: the strongest pixel of the text against the label's
            // background reaches 4.5:1.
            const QImage shot = label->grab().toImage();
            const QColor background = label->palette().color(label->backgroundRole());
            // 1 is the ratio of two equal colours and so the lowest possible. Smoothed edges of
            // letters are blends with the background, which is why the strongest pixel is taken
            // and not an average.
            double strongest = 1;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    strongest = std::max(strongest, contrast_ratio(shot.pixel(x, y), background));
            EXPECT_GE(strongest, 4.5) << label->text().toStdString();
            // Checks the text colour the palette declares as well, independently of how the
            // letters were drawn.
            EXPECT_GE(contrast_ratio(label->palette().color(QPalette::WindowText), background), 4.5);
            delete window;
        }
        // The list of all schedules as drawn: the chosen row, a plain one and
        // an alternate one, each text against its own row's background.
        AllTasksWindow* list = all_tasks();
        list->resize(560, 460);
        const QImage shot = list->table->viewport()->grab().toImage();
        for (int row : {0, 1, 2}) {
            SCOPED_TRACE(row);
            // visualRect() gives viewport coordinates, which fit the picture because the viewport
            // was grabbed and not the whole table.
            const QRect cell = list->table->visualRect(list->model->index(row, AllTasksModel::Date));
            // One pixel in from the corner is taken as the row's background, so the chosen, the
            // plain and the alternate row are each measured against their own colour.
            const QColor background = shot.pixelColor(cell.left() + 1, cell.top() + 1);
            double strongest = 1;
            // bottom() and right() of a QRect are the last row and column inside it, hence <= in
            // both loops.
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    strongest = std::max(strongest, contrast_ratio(shot.pixelColor(x, y), background));
            EXPECT_GE(strongest, 4.5) << background.name().toStdString();
        }
        delete list;
    }
}

TEST_F(DialogAccess, AnEditorWhoseScheduleWentAwayOffersToSaveItAsNew) {
    const TaskRecord a = store("甲", "2022-06-10", "aaaaa");
    make_tile();
    QPointer<NewTaskWindow> w = edit(a);
    w->task_name_entry->setText(QStringLiteral("甲改"));
    w->date_entry->set_text(QStringLiteral("2022-07-01"));
    // Removed from the store directly, so the open editor still holds the record it was given.
    db->remove("甲");  // "删除全部" meanwhile
    QTest::mouseClick(w->ok_button, Qt::LeftButton);
    // Checked without waiting: the missing schedule is noticed and reported by the time the click
    // returns, while a refused write is reported later, from the store's worker.
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->error_label->text(), QStringLiteral("该日程已被删除"));
    EXPECT_TRUE(w->save_new_button->isVisible());
    EXPECT_EQ(w->task_name_entry->text(), QStringLiteral("甲改"));
    // Confirming must not quietly create the schedule under its new name; that takes the extra
    // button.
    EXPECT_TRUE(keys().empty());
    QTest::mouseClick(w->save_new_button, Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
    // Saved once, under the edited name; the old name must not come back.
    EXPECT_EQ(keys(), std::vector<std::string>{"甲改"});
    EXPECT_EQ(stored("甲改").date, "2022-07-01");
    EXPECT_EQ(drawn_names(), std::vector<std::string>{"甲改"});
}

}  // namespace
