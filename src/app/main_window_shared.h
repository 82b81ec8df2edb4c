#pragma once
// What the main window shares with its worker threads (the loading thread and
// the tray thread), and the hand-overs those threads make to the GUI thread.
// The shared state outlives the window.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/main_window.h"
#include "common/log_fwd.h"

class RelayQueue;

// The window's pointer is read and cleared on the GUI thread only, so a worker
// that hands work to the GUI thread after the window is gone finds it null.
struct MainWindow::Shared {
    MainWindow* window = nullptr;
    std::shared_ptr<RelayQueue> queue;
    Logger logger;
    std::string data_dir;
    std::atomic<bool> finished{false};
    // Quit requests can arrive together (tray, signal, close button, restore
    // defaults): the first one ends the program, the rest find it under way.
    std::atomic<bool> exit_requested{false};
    std::once_flag exit_recorded;
};

// Runs fn on the GUI thread with the window, and waits. False when the window
// or the program is gone.
bool on_window(const std::shared_ptr<MainWindow::Shared>& shared, const std::function<void(MainWindow&)>& fn);

// The box that tells the data files could not be read (a failed load, or
// schedules that cannot be listed when the tile is built). Not modal.
void show_data_failure(QWidget* parent, const std::string& data_dir, const QString& reason);

// Writes "后台退出" once, whichever quit request comes first.
void record_exit(MainWindow::Shared& shared);

// Ends the program through the GUI thread; only the first request counts.
void exit_through(const std::shared_ptr<MainWindow::Shared>& shared);

// Shows the main window again, raised and activated, through the GUI thread.
void show_through(const std::shared_ptr<MainWindow::Shared>& shared);

// The tray thread's body: builds the icon and runs its loop until "退出".
// It holds only the shared state, never the window itself.
void run_tray(const std::shared_ptr<MainWindow::Shared>& shared, const std::string& icon, const std::string& hover_text,
              std::unique_ptr<TrayBackend> backend = nullptr);
