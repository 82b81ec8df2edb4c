/*
 * Turns the messages of a hidden window into tray actions and decides when the icon is added,
 * modified or removed, leaving the system calls to a backend. activation() stays in the backend's
 * loop, which feeds window_proc, and that picks a handler. notify_id_ holds the last data sent and
 * doubles as the mark that an icon exists. Quitting goes through the window: the menu entry
 * destroys it, and WM_DESTROY then removes the icon and ends the loop.
 */
#include "tray/sys_tray_icon.h"

#include <filesystem>
#include <iostream>
#include <utility>

#include "common/utf8_path.h"
#include "tray/win_messages.h"

// The header spells the number out as 0x0400 + 20; this keeps it equal to the WM_USER of
// win_messages.h.
static_assert(TRAY_CALLBACK_MESSAGE == WM_USER + 20);

SysTrayIcon::SysTrayIcon(std::string icon, std::string hover_text, std::vector<MenuOption> menu_options,
                         std::function<void()> on_quit, std::function<void()> show_main_window,
                         std::string window_class_name, std::unique_ptr<TrayBackend> backend)
    : icon_(std::move(icon)),
      hover_text_(std::move(hover_text)),
      on_quit_(std::move(on_quit)),
      show_main_window_(std::move(show_main_window)),
      window_class_name_(window_class_name.empty() ? DEFAULT_CLASS_NAME : std::move(window_class_name)),
      backend_(std::move(backend)) {
    // Added before the numbering, so it takes the last id: after two plain options with 5320 and
    // 5321 it gets 5322.
    menu_options.push_back(MenuOption{"退出", "", QuitAction{}});
    menu_ = _add_ids_to_menu_options(menu_options);
    taskbar_created_ = backend_->register_taskbar_created();
    backend_->register_class(window_class_name_);
}

SysTrayIcon::~SysTrayIcon() = default;

void SysTrayIcon::activation() {
    backend_->create_window(*this);
    notify_id_.reset();
    refresh_icon();
    backend_->run_loop();
    // The exchange clears the stored error, so a later activation() does not throw it again.
    if (pending_error_) std::rethrow_exception(std::exchange(pending_error_, nullptr));
}

bool SysTrayIcon::window_proc(unsigned msg, TrayWParam wparam, TrayLParam lparam) {
    // A failure must not unwind through the window system's frames: it ends the
    // loop instead and activation() hands it to the tray thread.
    try {
        // 0 means the backend has no such message; without the first test a WM_NULL, which is 0
        // too, would count as a new taskbar.
        if (taskbar_created_ != 0 && msg == taskbar_created_) {
            restart();
        } else if (msg == WM_DESTROY) {
            destroy();
        } else if (msg == WM_COMMAND) {
            command(wparam, lparam);
        } else if (msg == TRAY_CALLBACK_MESSAGE) {
            notify(wparam, lparam);
        } else {
            return false;
        }
    } catch (...) {
        pending_error_ = std::current_exception();
        backend_->post_quit();
    }
    return true;
}

void SysTrayIcon::notify(TrayWParam, TrayLParam lparam) {
    if (lparam == WM_LBUTTONUP) {
        show_window();
    } else if (lparam == WM_RBUTTONUP) {
        show_menu();
    }
    // WM_LBUTTONDBLCLK and every other mouse message: nothing. The button-up
    // messages around a double click already show the window.
}

void SysTrayIcon::command(TrayWParam wparam, TrayLParam) { execute_menu_option(static_cast<int>(wparam & 0xFFFF)); }

void SysTrayIcon::execute_menu_option(int id) {
    auto found = menu_.menu_actions_by_id.find(id);
    // Ids without an action, such as those of sub-menu items, are ignored.
    if (found == menu_.menu_actions_by_id.end()) return;
    if (std::holds_alternative<QuitAction>(found->second)) {
        std::cout << "ss" << std::endl;
        // Comes back through window_proc as WM_DESTROY, so destroy() does the rest.
        backend_->destroy_window();
    } else {
        std::get<std::function<void(SysTrayIcon&)>>(found->second)(*this);
    }
}

void SysTrayIcon::destroy() {
    NotifyData data;
    data.uID = 0;
    backend_->notify_icon(NIM_DELETE, data);
    // Before on_quit_, so that the end of the loop is already requested should the callback throw.
    backend_->post_quit();
    if (on_quit_) on_quit_();
}

void SysTrayIcon::restart() {
    // The shell's taskbar was made anew and knows no icon: add it again rather
    // than modify one that is no longer there.
    notify_id_.reset();
    refresh();
}

void SysTrayIcon::show_window() {
    if (show_main_window_) show_main_window_();
}

void SysTrayIcon::show_menu() { backend_->show_menu(menu_); }

void SysTrayIcon::refresh_icon() {
    // Read before notify_id_ is overwritten below: empty gives an add, filled a modify.
    const unsigned op = notify_id_ ? NIM_MODIFY : NIM_ADD;
    notify_id_ = notify_data(false, "", "", 0);
    backend_->notify_icon(op, *notify_id_);
}

void SysTrayIcon::refresh(const std::string& title, const std::string& msg, unsigned time) {
    const unsigned op = notify_id_ ? NIM_MODIFY : NIM_ADD;
    notify_id_ = notify_data(true, title, msg, time);
    backend_->notify_icon(op, *notify_id_);
}

NotifyData SysTrayIcon::notify_data(bool with_info, const std::string& title, const std::string& msg,
                                    unsigned time) const {
    NotifyData data;
    data.uID = 0;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = TRAY_CALLBACK_MESSAGE;
    data.icon_file = tray_icon_file(icon_);
    data.szTip = hover_text_;
    if (with_info) {
        data.uFlags |= NIF_INFO;
        data.with_info = true;
        data.szInfo = msg;
        data.uTimeout = time;
        data.szInfoTitle = title;
        data.dwInfoFlags = NIIF_INFO;
    }
    return data;
}

std::string tray_icon_file(const std::string& path) {
    if (path.empty()) return "";
    // With an error code, a failing file check yields "" rather than an exception; a directory
    // yields "" as well.
    std::error_code error;
    return std::filesystem::is_regular_file(path_from_utf8(path), error) ? path : "";
}
