#include "dialogs/update_window.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <thread>

#include "common/log_macros.h"
#include "common/program_dir.h"
#include "common/relay.h"
#include "dialogs/web_address.h"

namespace {
const std::string kUpdateNeeded = "需要更新";
const std::string kUpToDate = "不需更新";
const std::string kNetworkError = "网络错误";
}  // namespace

UpdateWindow::UpdateWindow(const std::string& version_, const std::string& exe_dir_path_, Logger logger,
                           const WindowOptions& options, UpdateSettings settings)
    : CustomWindow(options),
      version(version_),
      update_version(version_),
      exe_dir_path(exe_dir_path_),
      queue(std::make_shared<RelayQueue>()),
      logger_(std::move(logger)),
      settings_(std::move(settings)),
      found_(std::make_shared<UpdateInfo>()) {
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
    top->addWidget(label, 1);

    frame_bottom = new QFrame(this);
    buttons_ = new QHBoxLayout(frame_bottom);
    buttons_->setContentsMargins(3, 0, 3, 0);
    buttons_->setSpacing(6);

    layout->addWidget(frame_top);
    layout->addStretch(1);
    layout->addWidget(frame_bottom);

    relay_ = new Relay(this, queue, 500, [this](const std::string& m) { relay(m); });
    show();

    // update.txt goes to the data folder; the bundle is read where the program is.
    UpdateSource source{settings_.host, exe_dir_path, settings_.timeout_ms, program_file("cacert.pem")};
    std::thread(&UpdateWindow::update, source, version, logger_, queue, found_).detach();
}

void UpdateWindow::update(UpdateSource source, std::string version, Logger logger, std::shared_ptr<RelayQueue> queue,
                          std::shared_ptr<UpdateInfo> found) {
    try {
        *found = fetch_update_info(source);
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
        label->setText(QStringLiteral("发现新版本：Tessly V") + QString::fromStdString(update_version));
        show_buttons(QStringLiteral("更新"), true);
    } else if (message == kUpToDate) {
        label->setText(QStringLiteral("当前已经是最新版本"));
        show_buttons(QStringLiteral("确认"), true);
    } else if (message == kNetworkError) {
        label->setText(QStringLiteral("当前网络错误（请检查网络，关闭代理）"));
        show_buttons(QStringLiteral("确认"), false);
    }
}

void UpdateWindow::show_buttons(const QString& ok_text, bool ok_opens) {
    delete ok_button;
    delete cancel_button;
    ok_button = new QPushButton(ok_text, frame_bottom);
    cancel_button = new QPushButton(QStringLiteral("取消"), frame_bottom);
    for (QPushButton* b : {ok_button, cancel_button}) {
        b->setProperty("outline", true);
        b->setAutoDefault(false);
        buttons_->addWidget(b, 1);
    }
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
