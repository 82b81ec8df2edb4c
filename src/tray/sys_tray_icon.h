#pragma once
// The notification-area icon: a hover text, a menu built from numbered options
// (the quit entry "退出" always last), a left click that shows the main window.
// Its message loop runs on the tray thread; on Windows a hidden window and
// Shell_NotifyIcon, on Linux a QSystemTrayIcon on the GUI thread that posts the
// same messages into the tray thread's queue.

#include <functional>
#include <string>
#include <variant>
#include <vector>

class SysTrayIcon;

struct QuitAction {};

struct MenuOption {
    std::string text;
    std::string icon;  // path of an icon file for the item, or empty
    std::variant<std::function<void(SysTrayIcon&)>, QuitAction, std::vector<MenuOption>> action;
};

class SysTrayIcon {
public:
    // on_quit runs when the hidden window is destroyed (after "退出");
    // show_main_window is what a left click on the icon does.
    SysTrayIcon(std::string icon, std::string hover_text, std::vector<MenuOption> menu_options,
                std::function<void()> on_quit, std::function<void()> show_main_window,
                std::string window_class_name = "");
    ~SysTrayIcon();

    // Makes the hidden window, adds the icon and runs the message loop until it
    // ends. Runs on the tray thread.
    void activation();
};

// Whether the desktop has a notification area. Call on the GUI thread.
bool system_tray_available();
