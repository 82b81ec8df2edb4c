#include "dialogs/new_task_window.h"

#include <QAccessible>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "common/gui_call.h"
#include "common/report_failure.h"
#include "dialogs/ask_window.h"
#include "dialogs/date_entry.h"
#include "dialogs/dialog_keys.h"
#include "dialogs/failure_text.h"
#include "store/key_value_store.h"
#include "tile/lunar_calendar.h"
#include "tile/repeat_rules.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "window/accessible_role.h"

namespace {

const QString kPrompt = QStringLiteral("创建你的日程吧！");
const QString kPromptMark = QStringLiteral("创建你的日程");
const QString kDateRefusal = QStringLiteral("日期无效，请按 2022-06-07 的格式填写");

QDate local_date(LocalTime t) {
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(t)};
    return QDate(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
}

// A row of the editor: 5 pixels above and below.
QHBoxLayout* add_row(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(0);
    column->addLayout(row);
    return row;
}

// The failures of the editor's buttons go to the tile's log while it exists.
Logger log_of(const Tile* tile) { return tile ? tile->logger : Logger(); }

}  // namespace

BadDateError::BadDateError(const std::string& text)
    : std::invalid_argument("bad date '" + text + "': expected year-month-day, for example 2022-06-07") {}

NewTaskWindow::NewTaskWindow(Tile* pre_window, const WindowOptions& options, std::optional<TaskRecord> value_,
                             NowFn now)
    : CustomWindow(options), value(std::move(value_)), tile_(pre_window), now_(std::move(now)) {
    setAttribute(Qt::WA_DeleteOnClose);
    this->pre_window = pre_window;
    modify_flag = value ? 1 : 0;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    outer->addWidget(frame);
    outer->addStretch(1);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    QHBoxLayout* row1 = add_row(column);
    auto* name_label = new QLabel(QStringLiteral("日程名称  "), frame);
    row1->addWidget(name_label);
    task_name_entry = new QLineEdit(kPrompt, frame);
    task_name_entry->setAccessibleName(QStringLiteral("日程名称"));
    name_label->setBuddy(task_name_entry);
    row1->addWidget(task_name_entry, 1);

    QHBoxLayout* row2 = add_row(column);
    auto* date_label = new QLabel(QStringLiteral("选择时间  "), frame);
    row2->addWidget(date_label);
    date_entry = new DateEntry(local_date(now_()), frame);
    date_label->setBuddy(date_entry->entry);
    row2->addSpacing(3);
    row2->addWidget(date_entry, 1);
    row2->addSpacing(3);

    QHBoxLayout* repeat_row = add_row(column);
    auto* repeat_label = new QLabel(QStringLiteral("重复  "), frame);
    // The box starts where the fields above start.
    repeat_label->setMinimumWidth(date_label->sizeHint().width());
    repeat_row->addWidget(repeat_label);
    repeat_row->addSpacing(3);
    repeat_box = new QComboBox(frame);
    for (const char* text : {"不重复", "每年（公历）", "每年（农历）", "不重复，过后计已过天数"})
        repeat_box->addItem(QString::fromUtf8(text));
    repeat_box->setAccessibleName(QStringLiteral("重复"));
    repeat_label->setBuddy(repeat_box);
    repeat_row->addWidget(repeat_box);
    repeat_row->addSpacing(8);
    lunar_label = new QLabel(frame);
    lunar_label->setTextFormat(Qt::PlainText);
    lunar_label->setAccessibleName(QStringLiteral("农历日期"));
    repeat_row->addWidget(lunar_label, 1);
    connect(repeat_box, &QComboBox::currentIndexChanged, this, [this] { show_lunar_date(); });
    connect(date_entry->entry, &QLineEdit::textChanged, this, [this] { show_lunar_date(); });

    QHBoxLayout* row3 = add_row(column);
    row3->addSpacing(3);
    if (modify_flag) {
        del_button = new QPushButton(QStringLiteral("删除"), frame);
        del_button->setProperty("outline", true);
        del_button->setProperty("danger", true);
        del_button->setAutoDefault(false);
        row3->addWidget(del_button);
        row3->addSpacing(6);
        connect(del_button, &QPushButton::clicked, this, [this] { attempt("删除", [this] { del_task(); }); });
    }
    ok_button = new QPushButton(QStringLiteral("确认"), frame);
    ok_button->setToolTip(QStringLiteral("快捷键 回车"));
    ok_button->setProperty("outline", true);
    ok_button->setAutoDefault(false);
    row3->addWidget(ok_button, 1);
    row3->addSpacing(3);
    connect(ok_button, &QPushButton::clicked, this, [this] { attempt("确认", [this] { ok(); }); });

    // What went wrong, and for a schedule that is gone, the way to keep what
    // was typed.
    QHBoxLayout* row4 = add_row(column);
    row4->setContentsMargins(3, 0, 3, 0);
    error_label = new QLabel(frame);
    error_label->setWordWrap(true);
    error_label->setTextFormat(Qt::PlainText);
    error_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    error_label->hide();
    row4->addWidget(error_label, 1);
    save_new_button = new QPushButton(QStringLiteral("另存为新日程"), frame);
    save_new_button->setProperty("outline", true);
    save_new_button->setAutoDefault(false);
    save_new_button->hide();
    row4->addWidget(save_new_button);
    connect(save_new_button, &QPushButton::clicked, this, &NewTaskWindow::save_as_new);

    if (value) {
        task_name_entry->setText(QString::fromStdString(value->name));
        date_entry->set_text(QString::fromStdString(value->date));
        // A repeating schedule is edited as it was entered: the day it
        // counts from, not this year's occurrence.
        const RepeatRule rule = tile_ && tile_->repeats ? tile_->repeats->rule(value->name) : RepeatRule{};
        repeat_box->setCurrentIndex(static_cast<int>(rule.kind));
        if (rule.kind == RepeatKind::yearly_solar || rule.kind == RepeatKind::yearly_lunar)
            date_entry->set_text(QString::fromStdString(date_text(rule.original)));
    }
    show_lunar_date();
    // Room for every row whatever the size asked for (large fonts too).
    if (height() < sizeHint().height()) resize(width(), sizeHint().height());
    task_name_entry->installEventFilter(this);

    set_accessible_role(this, QAccessible::Dialog);
    new DialogKeys(this, [this] { return ok_button; });
    // The focus starts in the name field with its text selected, so typing
    // replaces the prompt; the prompt itself goes at the user's first click
    // or Tab into the field (clear), not at this.
    task_name_entry->selectAll();
    task_name_entry->setFocus(Qt::ActiveWindowFocusReason);
    show();
}

NewTaskWindow::~NewTaskWindow() {
    // A same-name question belongs to this editor; it goes with it.
    if (overwrite_ask) overwrite_ask->close();
}

bool NewTaskWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == task_name_entry) {
        // The window coming to the front (or a popup closing) hands the focus
        // back to the field: that is no move of the user's. A click into the
        // field that already has the focus is.
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) clear();
        } else if (event->type() == QEvent::MouseButtonPress) {
            clear();
        }
    }
    return CustomWindow::eventFilter(watched, event);
}

void NewTaskWindow::clear() {
    if (focused_once_) return;
    focused_once_ = true;
    if (task_name_entry->text().contains(kPromptMark)) task_name_entry->clear();
}

Tasks& NewTaskWindow::tasks() {
    if (!tile_ || !tile_->tasks) throw std::runtime_error("the tile is gone");
    return *tile_->tasks;
}

void NewTaskWindow::require_still_stored() {
    if (modify_flag && !tasks().mydb_dict->contains(value->name)) throw MissingKeyError(value->name);
}

void NewTaskWindow::attempt(const char* action, const std::function<void()>& f) {
    QPointer<NewTaskWindow> self(this);
    try {
        f();
        if (self) show_error({});
    } catch (const std::exception& e) {
        report_failure_text(log_of(tile_), action, e.what());
        if (!self) return;
        const bool gone = modify_flag && dynamic_cast<const MissingKeyError*>(&e);
        if (dynamic_cast<const BadDateError*>(&e)) {
            show_error(kDateRefusal);
            date_entry->entry->setFocus(Qt::OtherFocusReason);
            date_entry->entry->selectAll();
        } else if (gone) {
            show_error(QStringLiteral("该日程已被删除"));
        } else {
            show_error(QString::fromUtf8(action) + QStringLiteral("失败：") +
                       failure_reason_text(e, tile_ && tile_->tasks ? tile_->tasks->mydb_dict->path() : std::string()));
        }
        save_new_button->setVisible(gone);
        if (gone) save_new_button->setFocus(Qt::OtherFocusReason);
    }
}

void NewTaskWindow::show_error(const QString& text) {
    show_dialog_message(this, error_label, text);
    if (text.isEmpty()) save_new_button->hide();
}

void NewTaskWindow::save_as_new() {
    modify_flag = 0;
    value.reset();
    if (del_button) del_button->hide();
    setWindowTitle(QStringLiteral("新建日程"));
    show_error({});
    attempt("确认", [this] { ok(); });
}

RepeatKind NewTaskWindow::repeat_kind() const { return static_cast<RepeatKind>(repeat_box->currentIndex()); }

void NewTaskWindow::show_lunar_date() {
    QString text;
    if (repeat_kind() == RepeatKind::yearly_lunar) {
        if (const std::optional<Date> date = parse_date(date_entry->text().toStdString())) {
            const std::optional<std::string> lunar = lunar_text_of(*date);
            text = lunar ? QString::fromStdString(*lunar)
                         : QStringLiteral("不在农历范围（1901-02-19 至 2100-02-08）内，按公历日期计");
        }
    }
    lunar_label->setText(text);
    lunar_label->setVisible(!text.isEmpty());
}

void NewTaskWindow::ok() {
    const std::string date_text = date_entry->text().toStdString();
    const std::optional<Date> date = parse_date(date_text);
    if (!date) {
        date_entry->refuse(kDateRefusal);
        throw BadDateError(date_text);
    }
    require_still_stored();
    const std::string name = task_name_entry->text().toStdString();

    // The name is the store key: saving under another schedule's name would
    // replace that schedule, so ask first.
    const bool other_schedule = !modify_flag || name != value->name;
    if (other_schedule && tasks().mydb_dict->contains(name)) {
        if (overwrite_ask) {
            overwrite_ask->raise();
            overwrite_ask->activateWindow();
            return;
        }
        WindowOptions options;
        options.title = windowTitle();
        options.height = 150;
        options.pre_window = this;
        QPointer<NewTaskWindow> self(this);
        const Date day = *date;
        const RepeatKind kind = repeat_kind();
        overwrite_ask = new AskOverwriteWindow(
            [self, name, date_text, day, kind] {
                if (self) self->attempt("确认", [&] { self->save(name, date_text, day, kind); });
            },
            options);
        return;
    }
    save(name, date_text, *date, repeat_kind());
}

void NewTaskWindow::save(const std::string& name, const std::string& date_text, const Date& date, RepeatKind kind) {
    // Checked again: the schedule may have gone while the same-name question was open.
    require_still_stored();
    Tasks& list = tasks();
    const LocalTime now = now_();
    TaskRecord record = make_record(name, date_text, date, now);
    const RepeatRule rule{kind, date};
    // A yearly schedule is stored on its next occurrence, as a plain date any
    // reader of the file understands; the rule keeps the day it came from.
    move_to_next_occurrence(record, rule, now);
    const std::string old_name = modify_flag && name != value->name ? value->name : std::string();
    // The rule follows once the record is committed, and the cards are drawn
    // again with it.
    QPointer<Tile> tile = tile_;
    auto done = list.after_commit(
        [tile, name, rule, old_name] {
            if (RepeatRules* rules = tile->repeats) {
                report_failure(tile->logger, "保存重复规则", [&] {
                    if (!old_name.empty()) rules->erase(old_name);
                    rules->set(name, rule);
                });
            }
            tile->tasks->refresh_tasks();
        },
        when_stored("确认"));
    // A new name: the new record and the old one's removal in one
    // transaction, so that nothing (a failure, a kill, a power cut) leaves
    // both or neither.
    if (!old_name.empty())
        list.rename_one(value->name, record, std::move(done));
    else
        list.mydb_dict->write({Change::put(record.name, record.to_value())}, std::move(done));
    list.refresh_tasks();
}

void NewTaskWindow::del_task() {
    require_still_stored();
    Tasks& list = tasks();
    QPointer<Tile> tile = tile_;
    list.mydb_dict->write(
        {Change::erase(value->name)},
        list.after_commit([tile, name = value->name] { tile->tasks->forget_rules_of(name); }, when_stored("删除")));
    list.refresh_tasks();
}

void NewTaskWindow::set_waiting(bool waiting) {
    for (QPushButton* b : {ok_button, del_button, save_new_button})
        if (b) b->setEnabled(!waiting);
}

std::function<void(std::exception_ptr)> NewTaskWindow::when_stored(const char* action) {
    set_waiting(true);
    return later_on_gui(this, [this, action](std::exception_ptr error) {
        set_waiting(false);
        if (!error) {
            close();
            return;
        }
        if (tile_ && tile_->tasks) tile_->tasks->refresh_tasks();
        attempt(action, [&] { std::rethrow_exception(error); });
    });
}
