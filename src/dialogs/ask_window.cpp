#include "dialogs/ask_window.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "common/gui_call.h"
#include "common/report_failure.h"
#include "dialogs/dialog_keys.h"
#include "dialogs/failure_text.h"
#include "store/backups.h"
#include "store/settings.h"
#include "tile/card_layout.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "window/accessible_role.h"

AskWindow::AskWindow(const QString& question, const WindowOptions& options) : CustomWindow(options) {
    setAttribute(Qt::WA_DeleteOnClose);

    frame_top = new QFrame(this);
    auto* top = new QHBoxLayout(frame_top);
    top->setContentsMargins(5, 2, 5, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    top->addLayout(texts, 1);
    label = new QLabel(question, frame_top);
    label->setWordWrap(true);
    texts->addWidget(label);
    error_label = new QLabel(frame_top);
    error_label->setWordWrap(true);
    error_label->setTextFormat(Qt::PlainText);
    error_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    error_label->hide();
    texts->addWidget(error_label);

    frame_bottom = new QFrame(this);
    auto* bottom = new QHBoxLayout(frame_bottom);
    bottom->setContentsMargins(3, 0, 3, 0);
    bottom->setSpacing(6);
    ok_button = new QPushButton(QStringLiteral("确认"), frame_bottom);
    cancel_button = new QPushButton(QStringLiteral("取消"), frame_bottom);
    cancel_button->setToolTip(QStringLiteral("快捷键 Esc"));
    for (QPushButton* b : {ok_button, cancel_button}) {
        b->setProperty("outline", true);
        b->setAutoDefault(false);
        bottom->addWidget(b, 1);
    }

    // The two frames share the spare height equally, each centred in its half.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addSpacing(5);
    layout->addWidget(frame_top);
    layout->addSpacing(5);
    layout->addStretch(2);
    layout->addWidget(frame_bottom);
    layout->addStretch(1);

    connect(ok_button, &QPushButton::clicked, this, &AskWindow::confirm);
    connect(cancel_button, &QPushButton::clicked, this, &AskWindow::cancel);

    // An alert whose text is the question: its label says it, and only the
    // label (a description saying it too makes a screen reader say it
    // twice). The focus starts on "取消", which is also what Return does away
    // from the buttons.
    set_accessible_role(this, QAccessible::AlertMessage);
    new DialogKeys(
        this, [this] { return cancel_button; }, [this] { cancel(); });
    cancel_button->setFocus(Qt::ActiveWindowFocusReason);
}

void AskWindow::cancel() { close(); }

void AskWindow::confirm() {
    QPointer<AskWindow> self(this);
    try {
        ok();
    } catch (const std::exception& e) {
        report_failure_text(Logger(), "确认", e.what());
        if (self) show_error(failure_text(e));
    }
}

QString AskWindow::failure_text(const std::exception& e) const {
    return QStringLiteral("操作失败：") + failure_reason_text(e);
}

void AskWindow::show_error(const QString& text) { show_dialog_message(this, error_label, text); }

std::function<void(std::exception_ptr)> AskWindow::when_done(std::function<void()> after,
                                                             std::function<void()> refused) {
    ok_button->setEnabled(false);
    return later_on_gui(this, [this, after = std::move(after), refused = std::move(refused)](std::exception_ptr error) {
        ok_button->setEnabled(true);
        if (!error) {
            close();
            if (after) after();
            return;
        }
        if (refused) refused();
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            report_failure_text(Logger(), "确认", e.what());
            show_error(failure_text(e));
        }
    });
}

AskDelWindow::AskDelWindow(Tile* pre_window, const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要删除全部?"), options), tile_(pre_window) {
    show();
}

void AskDelWindow::ok() {
    if (!tile_) throw std::runtime_error("the tile is gone");
    Tasks& tasks = *tile_->tasks;
    // A copy first, of exactly what is about to go (on the store's worker,
    // after the writes already queued).
    tasks.mydb_dict->run_queued([dir = tile_->data_dir, log = tile_->logger, busy = tasks.mydb_dict->busy_timeout()] {
        try {
            back_up(dir, kTaskStoreFile, log, local_now(), busy);
        } catch (const std::exception& e) {
            report_failure_text(log, "备份日程", e.what());
        }
    });
    // One statement: refused, it removes nothing, and the cards come back.
    QPointer<Tile> tile = tile_;
    // The rules go once the schedules have gone.
    tasks.mydb_dict->write({Change::wipe()}, tasks.after_commit([tile] { tile->tasks->forget_rules_of(std::nullopt); },
                                                                when_done({}, [tile] {
                                                                    if (tile) tile->tasks->refresh_tasks();
                                                                })));
    tasks.refresh_tasks();
}

QString AskDelWindow::failure_text(const std::exception& e) const {
    return QStringLiteral("删除失败，日程没有改变：") +
           failure_reason_text(e, tile_ ? tile_->tasks->mydb_dict->path() : std::string());
}

AskResetWindow::AskResetWindow(CustomWindow* pre_window, std::function<void()> reset, std::function<void()> exit,
                               const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要恢复默认（自动关闭软件）?\n所有日程都将被删除，设置恢复为默认值。"), options),
      reset_(std::move(reset)),
      exit_(std::move(exit)) {
    this->pre_window = pre_window;
    show();
}

QString AskResetWindow::failure_text(const std::exception& e) const {
    if (const auto* reset = dynamic_cast<const ResetError*>(&e)) return reset_failure_text(*reset);
    return QStringLiteral("恢复默认失败：") + failure_reason_text(e);
}

void AskResetWindow::ok() {
    // exit destroys every window, perhaps this one too: keep nothing of this
    // object past the call.
    auto done = when_done([exit = exit_] {
        if (exit) exit();
    });
    std::thread([reset = reset_, done] {
        std::exception_ptr error;
        try {
            if (reset) reset();
        } catch (...) {
            error = std::current_exception();
        }
        done(error);
    }).detach();
}

AskOverwriteWindow::AskOverwriteWindow(std::function<void()> overwrite, const WindowOptions& options)
    : AskWindow(QStringLiteral("已存在同名日程，是否覆盖?"), options), overwrite_(std::move(overwrite)) {
    show();
}

void AskOverwriteWindow::ok() {
    // The answer is given either way: the question goes even when the editor's
    // save then fails (the editor stays open and reports it).
    auto overwrite = overwrite_;
    close();
    if (overwrite) overwrite();
}

namespace {

// The name as a card draws it (one line, controls as spaces), cut in its
// middle when it is long: the question fits its window, and names that begin
// alike stay apart by their ends.
QString asked_name(const std::string& name) {
    return QFontMetrics(QApplication::font()).elidedText(QString::fromStdString(card_name(name)), Qt::ElideMiddle, 240);
}

}  // namespace

AskRestoreWindow::AskRestoreWindow(const QString& question, std::function<void(bool)> answer,
                                   const WindowOptions& options)
    : AskWindow(question, options), answer_(std::move(answer)) {
    show();
}

AskRestoreWindow::~AskRestoreWindow() {
    // Closed without "确认": no.
    if (answer_) answer_(false);
}

void AskRestoreWindow::ok() {
    auto answer = std::move(answer_);
    answer_ = nullptr;
    close();
    if (answer) answer(true);
}

AskDelOneWindow::AskDelOneWindow(Tile* pre_window, const std::string& name, const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要删除日程“%1”?").arg(asked_name(name)), options), tile_(pre_window), name_(name) {
    this->pre_window = pre_window;
    cancel_button->setFocus(Qt::OtherFocusReason);
    show();
}

void AskDelOneWindow::ok() {
    if (!tile_) throw std::runtime_error("the tile is gone");
    Tasks& tasks = *tile_->tasks;
    if (!tasks.mydb_dict->contains(name_)) throw MissingKeyError(name_);
    QPointer<Tile> tile = tile_;
    tasks.mydb_dict->write(
        {Change::erase(name_)},
        tasks.after_commit([tile, name = name_] { tile->tasks->forget_rules_of(name); }, when_done({}, [tile] {
                               if (tile) tile->tasks->refresh_tasks();
                           })));
    tasks.refresh_tasks();
}
