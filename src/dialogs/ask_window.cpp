#include "dialogs/ask_window.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/report_failure.h"
#include "dialogs/dialog_keys.h"
#include "dialogs/failure_text.h"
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

    // An alert whose text is the question; the focus starts on "取消", which
    // is also what Return does away from the buttons.
    set_accessible_role(this, QAccessible::AlertMessage);
    setAccessibleDescription(question);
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

AskDelWindow::AskDelWindow(Tile* pre_window, const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要删除全部?"), options), tile_(pre_window) {
    show();
}

void AskDelWindow::ok() {
    if (!tile_) throw std::runtime_error("the tile is gone");
    Tasks& tasks = *tile_->tasks;
    // The store first, in one statement: refused, it removed nothing, and the
    // cards stay as they are. Only then is the tile redrawn (empty).
    tasks.mydb_dict->clear();
    tasks.forget_rules_of(std::nullopt);
    tasks.refresh_tasks();
    close();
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
    if (dynamic_cast<const ResetError*>(&e)) return QString::fromUtf8(e.what());
    return QStringLiteral("恢复默认失败：") + failure_reason_text(e);
}

void AskResetWindow::ok() {
    if (reset_) reset_();
    // exit destroys every window, perhaps this one too: keep nothing of this
    // object past the call.
    auto exit = exit_;
    close();
    if (exit) exit();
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

AskDelOneWindow::AskDelOneWindow(Tile* pre_window, const std::string& name, const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要删除日程“%1”?").arg(asked_name(name)), options), tile_(pre_window), name_(name) {
    this->pre_window = pre_window;
    cancel_button->setFocus(Qt::OtherFocusReason);
    show();
}

void AskDelOneWindow::ok() {
    if (!tile_) throw std::runtime_error("the tile is gone");
    Tasks& tasks = *tile_->tasks;
    tasks.del_one(name_);
    tasks.refresh_tasks();
    close();
}
