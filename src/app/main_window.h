#pragma once
// The main window, which is also the application's controller: it builds the
// four tabs, runs the loading thread (first-run defaults, the two stores, the
// stored values into the tabs), drains its relay of worker messages on the GUI
// thread, creates the tile, starts the tray thread, and hides or ends the
// program. The tabs are views with their controls private: they tell what the
// user did by signals, and the controller's handlers write the setting first
// and then make the tile follow; a refused write puts the control back and the
// one notice says so.
//
// Where its parts live: main_window.cpp (construction, the exit paths, the
// relay, the tile, the settings writes and the notice), main_window_tabs.cpp
// (what the tabs' signals do), main_window_loading.cpp (the loading thread),
// main_window_tray.cpp (the tray thread and the hand-overs to the GUI thread),
// main_window_tile.cpp (what the tile asks for), main_window_shared.h (what
// those threads share). The tabs: HomeTab, ControlTab, OtherTab, AboutTab,
// with tab_layout for what the four share.

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/theme_style.h"
#include "common/log_fwd.h"
#include "store/value.h"
#include "tray/tray_backend.h"
#include "window/custom_window.h"

class AboutTab;
class ControlTab;
class KeyValueStore;
class RepeatRules;
class HomeTab;
class OtherTab;
class QMessageBox;
class QTabWidget;
class Relay;
class RelayQueue;
class Tile;
class WaitWindow;

class MainWindow : public CustomWindow, public ThemeStyle {
    Q_OBJECT
public:
    // Builds everything, arms the relay, starts the tray thread (unless
    // start_tray is false: tests) and the loading thread, and returns; the
    // caller runs the event loop.
    MainWindow(std::string version, std::string icon, Logger logger, std::string data_dir, const WindowOptions& options,
               bool start_tray = true);
    ~MainWindow() override;

    // Logs "后台退出" on the calling thread, then closes every window and ends the
    // event loop on the GUI thread. Callable from any thread; only the first
    // call does anything, the program is already ending for the others.
    void exit();
    // For a quit request while the program is already ending (a second SIGTERM
    // or Ctrl+C): "后台退出" if it is not written yet, then the process ends on
    // the spot with status 1, from any thread, without the GUI thread.
    [[noreturn]] void exit_at_once();
    // The work of exit on the GUI thread, without the record: closes every
    // window and ends the event loop.
    void exit_now();
    // Waits, up to a deadline, until the writes queued for the two stores are
    // committed: after the event loop, before the process ends.
    void flush_stores();
    // Shows the hidden main window again. Callable from any thread.
    void show_();
    // Hides the main window; the tile and the tray go on.
    void close_();
    // Ctrl+Tab, Ctrl+Shift+Tab: the next or previous page, round, with the
    // focus on its tab.
    void switch_page(int step);
    // Restores the defaults in both stores and removes the autostart entry.
    void reset();
    // The tray thread's body, on this platform's tray or on the given one
    // (tests). Only the start reads the window: it may go while the loop runs.
    void backend(const std::string& hover_text = "Tessly", std::unique_ptr<TrayBackend> tray = nullptr);

    // What the Home tab's buttons open (so do their keys and the tile's menu).
    void create_task();
    void del_all();
    void all_tasks();
    void help();
    void set_update();
    void set_reset();

    // How long the long-lived stores wait for a file another program holds
    // before a write fails (tests shorten it).
    static std::chrono::milliseconds store_busy_timeout() { return store_busy_timeout_; }
    static void set_store_busy_timeout(std::chrono::milliseconds timeout) { store_busy_timeout_ = timeout; }

    // What the other windows (and the tests) reach through the controller:
    // null until loading has made it.
    Tile* tile() const { return tile_; }
    KeyValueStore* mydb_dict() const { return mydb_dict_.get(); }
    KeyValueStore* mysetting_dict() const { return mysetting_dict_.get(); }
    KeyValueStore* myrepeat_dict() const { return myrepeat_dict_.get(); }
    // The relay queue of the loading thread's messages.
    const std::shared_ptr<RelayQueue>& queue() const { return queue_; }
    // The wait window while it is open.
    WaitWindow* wait_window() const;

    // The tab of type T (HomeTab, ControlTab, OtherTab, AboutTab) that the
    // notebook holds now.
    template <class T>
    T* tab() const {
        return static_cast<T*>(find_tab(T::staticMetaObject));
    }

    // The value of a text variable (`theme_name`, `tile_theme_name`, `mode`).
    QString text_variable(const char* key) const;

    // Runs the relay now (tests; the timer does it otherwise).
    void relay_now();
    // True once the loading thread has posted its last message.
    bool initialization_finished() const;
    // True once the relay has handled the loading thread's last message.
    bool loading_done() const { return loading_done_; }

    // What the worker threads share with the window; it outlives the window.
    struct Shared;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The loading and tray threads: started once the window has been drawn,
    // so that they do not compete with its first map.
    void start_workers();
    bool workers_started_ = false;
    bool start_tray_ = false;
    void relay(const std::string& message);
    static void initialization(std::shared_ptr<Shared> shared);
    void show_tile();
    // What the tile's menu and its last line ask for (main_window_tile.cpp).
    void connect_tile();
    void judge_reopen_to_backend();
    std::string autostart_exe() const;
    // Queues the write and goes on. Within a control's handler, a refusal
    // (known later) puts the controls of that key back to what the store
    // holds and shows the notice; elsewhere it is reported. A coalesced write
    // (a slider drag) is merged with the next ones of its key.
    void write_setting_item(const char* key, const Item& item, bool coalesce = false);
    // Shows in the controls, and on the tile, what the settings store holds
    // for key.
    void show_stored(const std::string& key);
    // The Home tab, built anew by every change of the interface theme, and its
    // three choices (main_window_tabs.cpp).
    HomeTab* create_main_tab();
    void change_mode();
    void change_title_theme();
    void change_theme();
    QString* text_slot(std::string_view key);
    // Sets a text variable and shows it on the Home tab; runs no handler.
    void set_text_variable(const char* key, const QString& text);
    // The Control tab's sliders (main_window_tabs.cpp).
    void connect_control_tab();
    void change_font_size(const char* key, int value);
    void change_geometry(int index, int value);
    // The Other tab's switches and margin (main_window_tabs.cpp).
    void connect_other_tab();
    void set_auto_run(int value);
    // At start with auto_run 1: the entry set right, or the box off where the system turned it off.
    void check_auto_run();
    void set_tile_top(int value);
    void set_task_radius(int value);
    void set_reopen_to_backend(int value);
    void set_tile_transparent(int value);
    void set_tile_auto_margin(int value);
    void set_auto_margin_length(const QString& text);
    // Controls whose handlers act on the settings store (and the tile, for
    // most) stay disabled until loading has made what they need: a change made
    // before then would be refused by its handler while the control went on
    // showing it. A load that failed to make the tile leaves the others usable.
    // Each tab knows which of its controls need what.
    void enable_tabs();
    bool ready() const;
    // Runs a control's handler. A store write that fails is reported, `undo`
    // puts the control back to what the store holds, and the notice says what
    // failed; other failures are reported alone.
    void run_control(const char* action, const std::function<void()>& handler, const std::function<void()>& undo);
    void show_notice(const QString& text);
    bool can_use(bool needs_tile) const;
    QWidget* find_tab(const QMetaObject& type) const;

    static std::chrono::milliseconds store_busy_timeout_;

    std::string version_;
    Logger logger_;
    // Where the stores, logs and backups live: the program folder, or the
    // user's own folder when the program folder cannot be written.
    std::string data_dir_;
    std::string icon_;
    QTabWidget* tabs_ = nullptr;
    std::shared_ptr<RelayQueue> queue_;
    std::unique_ptr<KeyValueStore> mydb_dict_;
    std::unique_ptr<KeyValueStore> mysetting_dict_;
    // my_repeat.sqlite, and the rules read from it (declared after their
    // store, so they go first).
    std::unique_ptr<KeyValueStore> myrepeat_dict_;
    std::unique_ptr<RepeatRules> repeat_rules_;
    Quad tile_geometry_{};
    Quad task_geometry_{};
    QPointer<WaitWindow> wait_window_;
    // A question of the loading thread's is open (a damaged store's repair):
    // the wait window would cover it, so it is not shown again.
    bool no_wait_window_ = false;
    Tile* tile_ = nullptr;
    // The one notice of failed control writes: shown on the first failure and
    // updated by the next ones while it is open (null when none is open).
    QPointer<QMessageBox> notice_;

    std::shared_ptr<Shared> shared_;
    const char* control_action_ = nullptr;  // the control whose handler runs
    std::string count_failure_;             // the loading thread's day-count pass
    Relay* relay_ = nullptr;
    // The three text variables: they outlive the Home tab that shows them.
    QString theme_name_;
    QString tile_theme_name_;
    QString mode_;
    HomeTab* home_tab_ = nullptr;
    ControlTab* control_tab_ = nullptr;
    OtherTab* other_tab_ = nullptr;
    AboutTab* about_tab_ = nullptr;
    bool exiting_ = false;
    bool loading_done_ = false;
};
