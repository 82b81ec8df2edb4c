#pragma once
// The update check dialog: fetches the version file on a thread of its own,
// then shows whether a newer version exists and offers its download page in
// the browser. Results arrive through the dialog's relay; a result that comes
// after the dialog was closed goes nowhere. The result takes the focus and is
// announced to screen readers; Esc closes, Return presses the default button.
// The dialog never grows wider than its screen: a long version is elided.

#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "common/log_fwd.h"
#include "dialogs/update_check.h"
#include "window/custom_window.h"

class QFrame;
class RelayQueue;
class QHBoxLayout;
class QLabel;
class QPushButton;
class Relay;

// Where the check goes and what "更新" does; the defaults are the program's.
struct UpdateSettings {
    std::string host = default_update_host();
    long timeout_ms = 30000;
    std::function<void(const QUrl&)> open_url;  // QDesktopServices::openUrl when empty
};

class UpdateWindow : public CustomWindow {
    Q_OBJECT
public:
    UpdateWindow(const std::string& version, const std::string& data_dir, Logger logger, const WindowOptions& options,
                 UpdateSettings settings = {});

    // The check, on the check thread: posts 需要更新, 不需更新 or 网络错误.
    // A failure is logged at info level with its report.
    static void update(UpdateSource source, std::string version, Logger logger, std::shared_ptr<RelayQueue> queue,
                       std::shared_ptr<UpdateInfo> found);

    // "更新" / "确认" after a check: opens the download page when the versions
    // differ, then closes.
    void ok();
    void cancel();

    std::string version;
    std::string update_version;
    std::string update_url;
    std::string data_dir;
    std::shared_ptr<RelayQueue> queue;
    QFrame* frame_top = nullptr;
    QFrame* frame_bottom = nullptr;
    QLabel* label = nullptr;
    QPushButton* ok_button = nullptr;      // "更新" or "确认", once the result is in
    QPushButton* cancel_button = nullptr;  // "取消", once the result is in

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relay(const std::string& message);
    // Shows text in the label, elided to one line of the label's width.
    void set_result(const QString& text);
    void fit_label();
    void show_buttons(const QString& ok_text, bool ok_opens);

    Logger logger_;
    UpdateSettings settings_;
    // Written by the check thread before it posts; read here after the message.
    std::shared_ptr<UpdateInfo> found_;
    QHBoxLayout* buttons_ = nullptr;
    Relay* relay_ = nullptr;
    QString result_;  // the label's text before elision
};
