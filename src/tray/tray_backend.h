#pragma once
// The shell-facing half of the tray: the hidden window, the notification-area
// icon, the popup menu and the message loop. SysTrayIcon holds the logic (which
// message does what) and drives one of these: tray_win.cpp on Windows, the
// Qt one in tray_linux.cpp elsewhere, a recording one in the tests.

#include <cstdint>
#include <string>

class SysTrayIcon;
struct NumberedMenu;

using TrayWParam = std::uintptr_t;
using TrayLParam = std::intptr_t;

// The NOTIFYICONDATA fields handed to Shell_NotifyIcon (the hidden window is the
// backend's own). icon_file is the icon to load, or empty for the standard
// application icon.
struct NotifyData {
    unsigned uID = 0;
    unsigned uFlags = 0;
    unsigned uCallbackMessage = 0;
    std::string icon_file;
    std::string szTip;
    bool with_info = false;  // the balloon fields below are sent
    std::string szInfo;
    unsigned uTimeout = 0;
    std::string szInfoTitle;
    unsigned dwInfoFlags = 0;

    bool operator==(const NotifyData&) const = default;
};

class TrayBackend {
public:
    virtual ~TrayBackend() = default;

    // Construction: RegisterWindowMessage("TaskbarCreated") (0 where the shell
    // has no such message) and RegisterClass for the hidden window.
    virtual unsigned register_taskbar_created() = 0;
    virtual void register_class(const std::string& class_name) = 0;

    // Tray thread. Makes the hidden window (never shown); from then on its
    // messages go to owner.window_proc, and owner outlives the window.
    virtual void create_window(SysTrayIcon& owner) = 0;
    // Gets and dispatches messages until the quit message arrives.
    virtual void run_loop() = 0;

    // Any thread: posts a message to the hidden window.
    virtual void post_message(unsigned msg, TrayWParam wparam, TrayLParam lparam) = 0;

    // Handlers, on the tray thread.
    virtual void notify_icon(unsigned op, const NotifyData& data) = 0;  // Shell_NotifyIcon
    virtual void show_menu(const NumberedMenu& menu) = 0;  // pop up at the cursor; a choice posts WM_COMMAND
    virtual void destroy_window() = 0;                     // DestroyWindow: WM_DESTROY reaches the owner
    virtual void post_quit() = 0;                          // PostQuitMessage(0)
};
