#include "dialogs/ask_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/report_failure.h"
#include "tile/tasks.h"
#include "tile/tile.h"

AskWindow::AskWindow(const QString& question, const WindowOptions& options) : CustomWindow(options) {
    setAttribute(Qt::WA_DeleteOnClose);

    frame_top = new QFrame(this);
    auto* top = new QHBoxLayout(frame_top);
    top->setContentsMargins(5, 2, 5, 2);
    label = new QLabel(question, frame_top);
    label->setWordWrap(true);
    top->addWidget(label, 1);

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

    connect(ok_button, &QPushButton::clicked, this, [this] { report_failure("确认", [this] { ok(); }); });
    connect(cancel_button, &QPushButton::clicked, this, &AskWindow::cancel);
}

void AskWindow::cancel() { close(); }

AskDelWindow::AskDelWindow(Tile* pre_window, const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要删除全部?"), options), tile_(pre_window) {
    show();
}

void AskDelWindow::ok() {
    if (!tile_) throw std::runtime_error("the tile is gone");
    Tasks& tasks = *tile_->tasks;
    tasks.del_all();
    tasks.refresh_tasks();
    close();
}

AskResetWindow::AskResetWindow(CustomWindow* pre_window, std::function<void()> reset, std::function<void()> exit,
                               const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要恢复默认（自动关闭软件）?"), options),
      reset_(std::move(reset)),
      exit_(std::move(exit)) {
    this->pre_window = pre_window;
    show();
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

AskDelOneWindow::AskDelOneWindow(Tile* pre_window, const std::string& name, const WindowOptions& options)
    : AskWindow(QStringLiteral("是否要删除日程“%1”?").arg(QString::fromStdString(name)), options),
      tile_(pre_window),
      name_(name) {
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
