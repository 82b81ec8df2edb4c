#pragma once
// The notification-area icon: a hover text, a menu built from numbered options
// (the quit entry "退出" always last), a left click that shows the main window.
// Its message loop runs on the tray thread; on Windows a hidden window and
// Shell_NotifyIcon, on Linux a QSystemTrayIcon on the GUI thread that posts the
// same messages into the tray thread's queue.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tray/tray_backend.h"
#include "tray/tray_menu.h"

class SysTrayIcon {
public:
    // on_quit runs when the hidden window is destroyed (after "退出");
    // show_main_window is what a left click on the icon does.
    SysTrayIcon(std::string icon, std::string hover_text, std::vector<MenuOption> menu_options,
                std::function<void()> on_quit, std::function<void()> show_main_window,
                std::string window_class_name = "");
    // The same on a given backend (tests).
    SysTrayIcon(std::string icon, std::string hover_text, std::vector<MenuOption> menu_options,
                std::function<void()> on_quit, std::function<void()> show_main_window, std::string window_class_name,
                std::unique_ptr<TrayBackend> backend);
    ~SysTrayIcon();
    SysTrayIcon(const SysTrayIcon&) = delete;
    SysTrayIcon& operator=(const SysTrayIcon&) = delete;

    // Makes the hidden window, adds the icon and runs the message loop until it
    // ends. Runs on the tray thread.
    void activation();

    // The hidden window's message map; false sends the message to the default
    // window procedure. Tray thread.
    bool window_proc(unsigned msg, TrayWParam wparam, TrayLParam lparam);

    // The handlers of the message map, on the tray thread.
    void notify(TrayWParam wparam, TrayLParam lparam);   // lParam: the mouse message
    void command(TrayWParam wparam, TrayLParam lparam);  // the low word of wParam: the command id
    void execute_menu_option(int id);
    void destroy();
    void restart();
    void show_window();
    void show_menu();
    void refresh_icon();
    void refresh(const std::string& title = "", const std::string& msg = "", unsigned time = 500);

    // Posts a message to the hidden window from any thread.
    void post_message(unsigned msg, TrayWParam wparam, TrayLParam lparam) {
        backend_->post_message(msg, wparam, lparam);
    }

    const std::string& icon() const { return icon_; }
    const std::string& hover_text() const { return hover_text_; }
    const std::string& window_class_name() const { return window_class_name_; }
    const NumberedMenu& menu() const { return menu_; }
    const std::optional<NotifyData>& notify_id() const { return notify_id_; }
    TrayBackend& backend() { return *backend_; }

    static constexpr const char* DEFAULT_CLASS_NAME = "TesslyTrayWindow";

private:
    NotifyData notify_data(bool with_info, const std::string& title, const std::string& msg, unsigned time) const;

    std::string icon_;
    std::string hover_text_;
    std::function<void()> on_quit_;
    std::function<void()> show_main_window_;
    NumberedMenu menu_;
    std::string window_class_name_;
    std::unique_ptr<TrayBackend> backend_;
    unsigned taskbar_created_ = 0;
    std::optional<NotifyData> notify_id_;
    std::exception_ptr pending_error_;
};

// The callback message of the icon: WM_USER + 20.
inline constexpr unsigned TRAY_CALLBACK_MESSAGE = 0x0400 + 20;

// The icon rule: the file when the path names an existing file, otherwise ""
// (the standard application icon).
std::string tray_icon_file(const std::string& path);

// Whether the desktop has a notification area. Call on the GUI thread.
bool system_tray_available();
