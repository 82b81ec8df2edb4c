/*
 * Runs one update check per dialog and shows its outcome. The constructor builds the widgets,
 * shows the dialog and starts a detached thread in update, which fills the shared UpdateInfo and
 * posts one of three messages to the queue. The Relay hands the message to relay on the dialog's
 * side, which copies the result, writes the label and only then creates the buttons. Both buttons
 * end in close, which also destroys the dialog.
 */
#include "dialogs/update_window.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <thread>

#include "common/log_macros.h"
#include "common/program_dir.h"
#include "common/relay.h"
#include "common/relay_queue.h"
#include "dialogs/dialog_keys.h"
#include "dialogs/web_address.h"
#include "window/accessible_role.h"

namespace {
// These texts are the protocol between update and relay, compared whole; relay ignores a message
// that equals none of them.
const std::string kUpdateNeeded = "需要更新";
const std::string kUpToDate = "不需更新";
const std::string kNetworkError = "网络错误";
}  // namespace

UpdateWindow::UpdateWindow(const std::string& version_, const std::string& data_dir_, Logger logger,
                           const WindowOptions& options, UpdateSettings settings)
    : CustomWindow(options),
      version(version_),
      update_version(version_),
      data_dir(data_dir_),
      queue(std::make_shared<RelayQueue>()),
      logger_(std::move(logger)),
      settings_(std::move(settings)),
      found_(std::make_shared<UpdateInfo>()) {
    // close() also deletes the dialog, so it must be created with new, and ok and cancel touch no
    // member after closing.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 5, 20, 0);
    layout->setSpacing(5);
    frame_top = new QFrame(this);
    auto* top = new QHBoxLayout(frame_top);
    top->setContentsMargins(5, 2, 5, 2);
    label = new QLabel(QStringLiteral("正在检查更新中......"), frame_top);
    label->setWordWrap(true);
    // It shows the server's version text, which is no markup of ours.
    label->setTextFormat(Qt::PlainText);
    // Its text never sets the dialog's width (a server may send any length).
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(label, 1);

    frame_bottom = new QFrame(this);
    buttons_ = new QHBoxLayout(frame_bottom);
    buttons_->setContentsMargins(3, 0, 3, 0);
    buttons_->setSpacing(6);

    layout->addWidget(frame_top);
    layout->addStretch(1);
    layout->addWidget(frame_bottom);

    relay_ = new Relay(this, queue, 500, [this](const std::string& m) { relay(m); });
    set_accessible_role(this, QAccessible::Dialog);
    // The button is looked up through a lambda because ok_button is still null here; show_buttons
    // sets it once a result is in.
    new DialogKeys(
        this, [this] { return ok_button; }, [this] { cancel(); });
    if (const QScreen* s = screen()) setMaximumWidth(s->availableGeometry().width());
    show();

    // update.txt goes to the data folder; the bundle is read where the program is.
    UpdateSource source{settings_.host, data_dir, settings_.timeout_ms, program_file("cacert.pem")};
    // The thread gets copies and shared pointers, never `this`: the dialog may be closed and
    // deleted while the transfer still runs.
    std::thread(&UpdateWindow::update, source, version, logger_, queue, found_).detach();
}

void UpdateWindow::update(UpdateSource source, std::string version, Logger logger, std::shared_ptr<RelayQueue> queue,
                          std::shared_ptr<UpdateInfo> found) {
    // An exception leaving a thread's function would end the program, so failures become a log
    // line and a message.
    try {
        *found = fetch_update_info(source);
        // Posted only after *found is filled, since relay reads it on receiving the message. The
        // versions are compared for equality, not order: any difference counts as an update.
        queue->post(found->version != version ? kUpdateNeeded : kUpToDate);
    } catch (const std::exception& e) {
        if (logger) TLOG_INFO(logger, "检查更新失败: {}", e.what());
        queue->post(kNetworkError);
    }
}

void UpdateWindow::relay(const std::string& message) {
    if (message == kUpdateNeeded || message == kUpToDate) {
        update_version = found_->version;
        update_url = found_->url;
    }
    if (message == kUpdateNeeded) {
        set_result(QStringLiteral("发现新版本：Tessly V") + QString::fromStdString(update_version));
        show_buttons(QStringLiteral("更新"), true);
    } else if (message == kUpToDate) {
        set_result(QStringLiteral("当前已经是最新版本"));
        show_buttons(QStringLiteral("确认"), true);
    } else if (message == kNetworkError) {
        // found_ is not read after a failure; update_version keeps the running version from the
        // constructor.
        set_result(QStringLiteral("当前网络错误（请检查网络，关闭代理）"));
        show_buttons(QStringLiteral("确认"), false);
    } else {
        return;
    }
    // The result takes the focus, so a screen reader reads it, and is
    // announced besides; Tab goes on to the buttons.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setFocus(Qt::OtherFocusReason);
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void UpdateWindow::set_result(const QString& text) {
    // No line of a screen holds more than this; the rest need not be measured.
    constexpr int kLongest = 2000;
    result_ = text.size() > kLongest ? text.left(kLongest) : text;
    fit_label();
}

void UpdateWindow::fit_label() {
    // Until a result is in, resizing leaves the waiting text alone.
    if (result_.isEmpty()) return;
    // The label's share of the dialog: its margins and the frame's.
    const int room = std::max(40, width() - 2 * 20 - 2 * 5);
    // Elides from result_, not from the label's present text, so a dialog made wider shows more
    // again. At a width of 400 the room is 400 - 40 - 10 = 350 pixels; it never falls below 40.
    label->setText(label->fontMetrics().elidedText(result_, Qt::ElideRight, room));
}

void UpdateWindow::resizeEvent(QResizeEvent* event) {
    CustomWindow::resizeEvent(event);
    fit_label();
}

void UpdateWindow::show_buttons(const QString& ok_text, bool ok_opens) {
    // Both are null the first time, where delete does nothing; a further result would replace the
    // old pair.
    delete ok_button;
    delete cancel_button;
    ok_button = new QPushButton(ok_text, frame_bottom);
    cancel_button = new QPushButton(QStringLiteral("取消"), frame_bottom);
    cancel_button->setToolTip(QStringLiteral("快捷键 Esc"));
    for (QPushButton* b : {ok_button, cancel_button}) {
        b->setProperty("outline", true);
        b->setAutoDefault(false);
        buttons_->addWidget(b, 1);
    }
    // The up-to-date result comes here with true as well: ok then finds equal versions, opens
    // nothing and just closes.
    if (ok_opens)
        connect(ok_button, &QPushButton::clicked, this, &UpdateWindow::ok);
    else
        connect(ok_button, &QPushButton::clicked, this, &UpdateWindow::cancel);
    connect(cancel_button, &QPushButton::clicked, this, &UpdateWindow::cancel);
}

void UpdateWindow::ok() {
    // The address was checked to be http or https when the file was read.
    if (version != update_version && is_web_address(update_url)) {
        const QUrl url(QString::fromStdString(update_url));
        if (settings_.open_url)
            settings_.open_url(url);
        else
            QDesktopServices::openUrl(url);
    }
    close();
}

void UpdateWindow::cancel() { close(); }
