#include "dialogs/new_task_window.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "common/report_failure.h"
#include "dialogs/ask_window.h"
#include "dialogs/date_entry.h"
#include "store/key_value_store.h"
#include "tile/tasks.h"
#include "tile/tile.h"

namespace {

const QString kPrompt = QStringLiteral("创建你的日程吧！");
const QString kPromptMark = QStringLiteral("创建你的日程");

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
    row1->addWidget(new QLabel(QStringLiteral("日程名称  "), frame));
    task_name_entry = new QLineEdit(kPrompt, frame);
    row1->addWidget(task_name_entry, 1);

    QHBoxLayout* row2 = add_row(column);
    row2->addWidget(new QLabel(QStringLiteral("选择时间  "), frame));
    date_entry = new DateEntry(local_date(now_()), frame);
    row2->addSpacing(3);
    row2->addWidget(date_entry, 1);
    row2->addSpacing(3);

    QHBoxLayout* row3 = add_row(column);
    row3->addSpacing(3);
    if (modify_flag) {
        del_button = new QPushButton(QStringLiteral("删除"), frame);
        del_button->setProperty("outline", true);
        del_button->setProperty("danger", true);
        del_button->setAutoDefault(false);
        row3->addWidget(del_button);
        row3->addSpacing(6);
        connect(del_button, &QPushButton::clicked, this,
                [this] { report_failure(log_of(tile_), "删除", [this] { del_task(); }); });
    }
    ok_button = new QPushButton(QStringLiteral("确认"), frame);
    ok_button->setProperty("outline", true);
    ok_button->setAutoDefault(false);
    row3->addWidget(ok_button, 1);
    row3->addSpacing(3);
    connect(ok_button, &QPushButton::clicked, this,
            [this] { report_failure(log_of(tile_), "确认", [this] { ok(); }); });

    if (value) {
        task_name_entry->setText(QString::fromStdString(value->name));
        date_entry->set_text(QString::fromStdString(value->date));
    }
    task_name_entry->installEventFilter(this);
    connect(date_entry->entry, &QLineEdit::textEdited, this, [this] { show_date_error(false); });

    // The window itself takes the focus when it opens, so the prompt stays
    // until the user goes to the name field.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
    show();
}

NewTaskWindow::~NewTaskWindow() {
    // A same-name question belongs to this editor; it goes with it.
    if (overwrite_ask) overwrite_ask->close();
}

bool NewTaskWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == task_name_entry && event->type() == QEvent::FocusIn) clear();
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

void NewTaskWindow::show_date_error(bool bad) {
    // A red frame and a tip on the date field; typing into it takes them away.
    date_entry->entry->setStyleSheet(bad ? QStringLiteral("QLineEdit { border: 1px solid #d9534f; }") : QString());
    date_entry->entry->setToolTip(bad ? QStringLiteral("日期格式：2022-06-07") : QString());
}

void NewTaskWindow::ok() {
    const std::string date_text = date_entry->text().toStdString();
    const std::optional<Date> date = parse_date(date_text);
    if (!date) {
        show_date_error(true);
        throw BadDateError(date_text);
    }
    show_date_error(false);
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
        overwrite_ask = new AskOverwriteWindow(
            [self, name, date_text, day] {
                if (self) self->save(name, date_text, day);
            },
            options);
        return;
    }
    save(name, date_text, *date);
}

void NewTaskWindow::save(const std::string& name, const std::string& date_text, const Date& date) {
    // Checked again: the schedule may have gone while the same-name question was open.
    require_still_stored();
    Tasks& list = tasks();
    // The new record is stored before the old one goes, so a failing store call
    // never loses the schedule.
    list.add_one(make_record(name, date_text, date, now_()));
    if (modify_flag && name != value->name) list.del_one(value->name);
    list.refresh_tasks();
    close();
}

void NewTaskWindow::del_task() {
    require_still_stored();
    Tasks& list = tasks();
    list.del_one(value->name);
    list.refresh_tasks();
    close();
}
