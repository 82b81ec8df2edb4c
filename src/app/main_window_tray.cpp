// The tray thread and the hand-overs through which it, and any other thread,
// shows the main window or ends the program on the GUI thread.

#include <exception>
#include <iostream>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_shared.h"
#include "common/gui_call.h"
#include "common/log_macros.h"
#include "tray/sys_tray_icon.h"

// Runs fn on the GUI thread with the window, and waits. False when the window
// or the program is gone.
bool on_window(const std::shared_ptr<MainWindow::Shared>& shared, const std::function<void(MainWindow&)>& fn) {
    bool alive = false;
    const bool ran = call_on_gui([&] {
        if (!shared->window) return;
        alive = true;
        fn(*shared->window);
    });
    return ran && alive;
}

void record_exit(MainWindow::Shared& shared) {
    std::call_once(shared.exit_recorded, [&] { TLOG_INFO(shared.logger, "后台退出"); });
}

void exit_through(const std::shared_ptr<MainWindow::Shared>& shared) {
    if (shared->exit_requested.exchange(true)) return;
    record_exit(*shared);
    call_on_gui([shared] {
        if (shared->window) shared->window->exit_now();
    });
}

void show_through(const std::shared_ptr<MainWindow::Shared>& shared) {
    call_on_gui([shared] {
        if (MainWindow* w = shared->window) {
            w->showNormal();
            w->raise();
            w->activateWindow();
        }
    });
}

// The tray thread's body: builds the icon and runs its loop until "退出".
// It holds only the shared state, never the window itself.
void run_tray(const std::shared_ptr<MainWindow::Shared>& shared, const std::string& icon, const std::string& hover_text,
              std::unique_ptr<TrayBackend> backend) {
    try {
        std::vector<MenuOption> options;
        options.push_back(MenuOption{
            "主页", "", std::function<void(SysTrayIcon&)>([shared](SysTrayIcon&) { show_through(shared); })});
        auto on_quit = [shared] { exit_through(shared); };
        auto show = [shared] { show_through(shared); };
        std::unique_ptr<SysTrayIcon> tray =
            backend ? std::make_unique<SysTrayIcon>(icon, hover_text, std::move(options), on_quit, show, "",
                                                    std::move(backend))
                    : std::make_unique<SysTrayIcon>(icon, hover_text, std::move(options), on_quit, show);
        tray->activation();
    } catch (const std::exception& e) {
        std::cerr << "tray thread: " << e.what() << std::endl;
    }
}

void MainWindow::show_() { show_through(shared_); }

void MainWindow::close_() {
    auto shared = shared_;
    call_on_gui([shared] {
        if (shared->window) shared->window->hide();
    });
}

void MainWindow::backend(const std::string& hover_text, std::unique_ptr<TrayBackend> tray) {
    run_tray(shared_, icon_, hover_text, std::move(tray));
}
