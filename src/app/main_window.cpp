#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include "app/about_tab.h"
#include "app/autostart.h"
#include "app/control_tab.h"
#include "app/home_tab.h"
#include "app/main_window_shared.h"
#include "app/margin_spin_box.h"
#include "app/other_tab.h"
#include "app/wait_window.h"
#include "common/gui_call.h"
#include "common/log_macros.h"
#include "common/program_dir.h"
#include "common/relay.h"
#include "common/relay_queue.h"
#include "common/report_failure.h"
#include "dialogs/dialogs.h"
#include "dialogs/failure_text.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/repeat_rules.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "tray/sys_tray_icon.h"
#include "window/accessible_role.h"

namespace {

WindowOptions main_window_options(WindowOptions options) {
    if (!options.title) options.title = QStringLiteral("Tessly");
    if (!options.width) options.width = 499;
    if (!options.height) options.height = 466;
    return options;
}

}  // namespace

std::chrono::milliseconds MainWindow::store_busy_timeout_ = KeyValueStore::kBusyTimeout;

MainWindow::MainWindow(std::string version, std::string icon, Logger logger, std::string data_dir,
                       const WindowOptions& options, bool start_tray)
    : CustomWindow(main_window_options(options)),
      version_(std::move(version)),
      logger_(std::move(logger)),
      data_dir_(std::move(data_dir)),
      icon_(std::move(icon)),
      queue_(std::make_shared<RelayQueue>()),
      shared_(std::make_shared<Shared>()) {
    shared_->window = this;
    shared_->queue = queue_;
    shared_->logger = logger_;
    shared_->data_dir = data_dir_;

    // The program ends through exit() alone, never because a dialog closed
    // while the main window was hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // The keyboard's way to the tile's cards (a tool window is in no window list).
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this, [this] {
        if (tile_) tile_->focus_cards();
    });

    // The first window, shown before loading fills in the stored values; and
    // shown before its page is built, so that the window manager frames it
    // while the page is made (the first paint comes once both are done).
    set_position(QStringLiteral("center"));
    fit_screen();
    show();

    // Layout: a notebook filling the window, inside a 10-pixel margin.
    // Scrolled only where the screen is too small for the window (a large
    // scale on a small screen).
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    tabs_ = new QTabWidget(scroll);
    scroll->setWidget(tabs_);
    outer->addWidget(scroll);
    home_tab_ = create_main_tab();
    tabs_->addTab(home_tab_, QStringLiteral("主页"));
    control_tab_ = new ControlTab(tabs_);
    connect_control_tab();
    tabs_->addTab(control_tab_, QStringLiteral("控制"));
    other_tab_ = new OtherTab(tabs_);
    connect_other_tab();
    tabs_->addTab(other_tab_, QStringLiteral("其他"));
    about_tab_ = new AboutTab(version_, tabs_);
    tabs_->addTab(about_tab_, QStringLiteral("关于"));
    tabs_->setCurrentIndex(0);
    // The pages' stack is no "layered pane" to a screen reader: the tab says
    // which page is shown.
    if (auto* pages = tabs_->findChild<QStackedWidget*>()) set_accessible_role(pages, QAccessible::Client);
    enable_tabs();

    // Keys for what the mouse reaches elsewhere: quitting takes the tray's
    // path, hiding the close button's.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::Key_F1), [this] { report_failure(logger_, "使用说明", [&] { help(); }); }},
        {QKeySequence(Qt::CTRL | Qt::Key_N), [this] { report_failure(logger_, "新建日程", [&] { create_task(); }); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { exit(); }},
        {QKeySequence(Qt::Key_Escape), [this] { close(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); }},
        // The next and previous page from any control (a combo box keeps
        // Ctrl+Tab from the notebook); the focus goes to the page's tab, so a
        // screen reader says which page it is.
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { switch_page(1); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { switch_page(-1); }},
    };
    for (const auto& [sequence, action] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, action);
    }

    // Made while the window is shown: shown with it at once, not a turn of
    // the event loop later.
    scroll->show();

    relay_ = new Relay(this, queue_, 1000, [this](const std::string& message) { relay(message); });

    start_tray_ = start_tray;
    // Should the window never be drawn (a display that exposes nothing), the
    // work starts all the same.
    QTimer::singleShot(1000, Qt::CoarseTimer, this, [this] { start_workers(); });
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !workers_started_) {
        QTimer::singleShot(0, this, [this] { start_workers(); });
    }
    return CustomWindow::event(event);
}

void MainWindow::start_workers() {
    if (workers_started_) return;
    workers_started_ = true;
    if (start_tray_) {
        std::thread(run_tray, shared_, icon_, std::string("Tessly"), nullptr).detach();
    }
    std::thread(&MainWindow::initialization, shared_).detach();
}

MainWindow::~MainWindow() {
    shared_->window = nullptr;
    delete wait_window_.data();
    // The tile reads the stores: it goes before them.
    delete tile_;
    tile_ = nullptr;
}

void MainWindow::switch_page(int step) {
    const int count = tabs_->count();
    if (count == 0) return;
    tabs_->tabBar()->setFocus(Qt::ShortcutFocusReason);
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
}

// ---------------------------------------------------------------- lifecycle

void MainWindow::exit() { exit_through(shared_); }

void MainWindow::exit_at_once() {
    // The record may be under way on the thread of the first request:
    // call_once waits for it, so it is written once and whole.
    record_exit(*shared_);
    logger_->flush();
    std::fflush(nullptr);
    std::_Exit(1);
}

void MainWindow::flush_stores() {
    // A locked file holds each write up to the busy time-out.
    for (const auto* store : {mydb_dict_.get(), mysetting_dict_.get()})
        if (store) store->flusher()(KeyValueStore::kBusyTimeout * 2);
}

void MainWindow::exit_now() {
    exiting_ = true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != this) window->close();
    }
    close();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (exiting_) {
        event->accept();
        return;
    }
    if (!system_tray_available()) {
        // Without a notification area a hidden window could never come back.
        exiting_ = true;
        event->accept();
        exit();
        return;
    }
    event->ignore();
    close_();
}

void MainWindow::reset() {
    // On the calling thread, waiting for the disk (tests; the dialog runs the
    // same on a thread of its own).
    flush_stores();
    reset_stores(data_dir_, logger_);
    for (KeyValueStore* store : {mydb_dict_.get(), mysetting_dict_.get()})
        if (store) store->reload_rows();
    // The rules go with the schedules; one left behind is dropped at the next
    // start, which finds no schedule of its name.
    if (repeat_rules_) report_failure(logger_, "恢复默认", [&] { repeat_rules_->clear(); });
    // The stored auto_run is 0 again; the entry must not outlive it.
    set_autostart(false, autostart_exe());
}

std::string MainWindow::autostart_exe() const {
    return autostart_target(program_dir(), QCoreApplication::applicationFilePath().toStdString());
}

WaitWindow* MainWindow::wait_window() const { return wait_window_.data(); }

QWidget* MainWindow::find_tab(const QMetaObject& type) const {
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->widget(i)->metaObject()->inherits(&type)) return tabs_->widget(i);
    }
    return nullptr;
}

void MainWindow::relay_now() { relay_->run_once(); }

void MainWindow::relay(const std::string& message) {
    if (message == "show_wait_window") {
        if (wait_window_ || no_wait_window_) return;
        WindowOptions options;
        options.width = 300;
        options.height = 80;
        options.title = QStringLiteral("读取数据");
        wait_window_ = new WaitWindow(options);
        wait_window_->show();
    } else if (message == "change_theme") {
        change_theme();
    } else if (message == "judge_reopen_to_backend") {
        judge_reopen_to_backend();
    } else if (message == "show_tile") {
        show_tile();
    } else if (message == "close_wait_window") {
        // Closed by hand already: nothing to do.
        if (wait_window_) wait_window_->close();
        loading_done_ = true;
        // What a failed load did not make leaves the controls that need it
        // disabled: they would have nothing to act on.
        enable_tabs();
    }
    // Any other message is not ours and is dropped.
}

void MainWindow::judge_reopen_to_backend() {
    if (other_tab_->value(key::reopen_to_backend) != 1) return;
    if (!system_tray_available()) {
        TLOG_INFO(logger_, "没有可用的系统托盘，不进入后台：主窗口保持显示");
        return;
    }
    close_();
}

void MainWindow::show_tile() {
    if (tile_ || !mydb_dict_ || !mysetting_dict_) return;
    try {
        // The day counts were brought up to date by the loading thread.
        tile_ = new Tile("#000000", data_dir_, mydb_dict_.get(), mysetting_dict_.get(), logger_,
                         tile_window_options(tile_geometry_, other_tab_->value(key::tile_top),
                                             other_tab_->value(key::tile_auto_margin),
                                             parse_margin_length(other_tab_->margin_length_text()).value_or(0)),
                         local_now, false, repeat_rules_.get());
    } catch (const std::exception& e) {
        // The schedules could not be listed: as a failed load, never a silent
        // missing tile.
        TLOG_ERROR(logger_, "读取数据失败: {}", e.what());
        show_data_failure(this, data_dir_, failure_reason_text(e, mydb_dict_->path()));
        return;
    }
    connect_tile();
    tile_->show();
    if (!count_failure_.empty()) tile_->tasks->rewrite_failure = count_failure_;
    if (!tile_->tasks->rewrite_failure.empty()) {
        // SQLite's words are in the log; the box says why in the program's.
        const QString reason = failure_reason_text(StoreError(tile_->tasks->rewrite_failure), mydb_dict_->path());
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tessly"),
                                    QStringLiteral("无法把今天的天数写入 my_db.sqlite，磁贴上的天数是上次保存的。\n"
                                                   "原因：%1\n请检查该文件是否可以写入。")
                                        .arg(reason),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    }
}

void show_data_failure(QWidget* parent, const std::string& data_dir, const QString& reason) {
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Tessly"),
                                QStringLiteral("无法读取数据文件夹“%1”中的数据文件（my_db.sqlite、my_setting.sqlite），"
                                               "日程和设置暂不可用。\n原因：%2\n请检查这两个文件后重新启动 Tessly。")
                                    .arg(QDir::toNativeSeparators(QString::fromStdString(data_dir)), reason),
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool MainWindow::ready() const { return tile_ && mysetting_dict_; }

bool MainWindow::can_use(bool needs_tile) const { return loading_done_ && mysetting_dict_ && (tile_ || !needs_tile); }

void MainWindow::enable_tabs() {
    const bool settings_ready = can_use(false);
    const bool tile_ready = can_use(true);
    if (home_tab_) home_tab_->enable(settings_ready, tile_ready);
    control_tab_->enable(settings_ready, tile_ready);
    other_tab_->enable(settings_ready, tile_ready);
}

void MainWindow::write_setting_item(const char* key, const Item& item, bool coalesce) {
    if (!control_action_) {
        // Not the user's change of a control (a theme applied at start): a
        // refusal goes to the store's failure handler.
        write_setting(*mysetting_dict_, key, item);
        return;
    }
    const char* action = control_action_;
    const std::string name = key;
    KeyValueStore::Done done = later_on_gui(this, [this, action, name](std::exception_ptr error) {
        if (!error) return;
        // The same path as a failure found at once: logged, the controls put
        // back (to what the store holds now), the one notice.
        run_control(
            action, [&] { std::rethrow_exception(error); }, [this, name] { show_stored(name); });
    });
    if (coalesce)
        mysetting_dict_->set_coalesced(key, Value{item}, std::move(done));
    else
        mysetting_dict_->write({Change::put(key, Value{item})}, std::move(done));
}

void MainWindow::show_stored(const std::string& name) {
    if (!mysetting_dict_) return;
    KeyValueStore& s = *mysetting_dict_;
    const auto as_int = [&] { return static_cast<int>(read_int(s, name, logger_)); };
    for (const char* k : {key::title_scale, key::time_scale, key::count_scale})
        if (name == k) control_tab_->show_value(k, -1, as_int());
    if (name == key::task_geometry) {
        const Quad g = read_quad(s, name, logger_);
        for (std::size_t i = 0; i < 4; ++i)
            control_tab_->show_value(key::task_geometry, static_cast<int>(i), static_cast<int>(g[i]));
    }
    for (const char* k : {key::tile_top, key::task_radius, key::reopen_to_backend, key::auto_run, key::tile_auto_margin,
                          key::tile_transparent})
        if (name == k) other_tab_->show_value(k, as_int());
    if (name == key::tile_auto_margin_length) other_tab_->show_margin_length(read_int(s, name, logger_));
    for (const char* k : {key::mode, key::tile_theme_name, key::theme_name})
        if (name == k) set_text_variable(k, QString::fromStdString(read_text(s, name, logger_)));
    if (name == key::theme_name) theme_use(theme_name_);
    if (name == key::auto_run) set_autostart(other_tab_->value(key::auto_run) != 0, autostart_exe());
    if (!tile_) return;
    // The tile follows what is shown again.
    if (name == key::tile_top) tile_->set_top(other_tab_->value(key::tile_top));
    if (name == key::tile_transparent) tile_->modify_transparent(other_tab_->value(key::tile_transparent));
    if (name == key::tile_auto_margin) tile_->modify_auto_margin(other_tab_->value(key::tile_auto_margin));
    if (name == key::tile_auto_margin_length) tile_->modify_offset(static_cast<int>(read_int(s, name, logger_)));
    if (name == key::tile_theme_name) tile_->set_theme(tile_theme_name_.toStdString());
    if (name == key::task_radius)
        tile_->set_task_radius(other_tab_->value(key::task_radius));
    else
        tile_->tasks->refresh_tasks();
}

void MainWindow::run_control(const char* action, const std::function<void()>& handler,
                             const std::function<void()>& undo) {
    const char* outer = control_action_;
    control_action_ = action;
    try {
        handler();
        control_action_ = outer;
    } catch (const StoreError& e) {
        control_action_ = outer;
        report_failure_text(logger_, action, e.what());
        if (undo) undo();
        show_notice(QStringLiteral("“%1”的更改没有保存，设置保持原样。\n原因：%2")
                        .arg(QString::fromUtf8(action),
                             failure_reason_text(e, mysetting_dict_ ? mysetting_dict_->path() : std::string())));
    } catch (const std::exception& e) {
        control_action_ = outer;
        report_failure_text(logger_, action, e.what());
    }
}

void MainWindow::show_notice(const QString& text) {
    // A burst of failures (a slider dragged over a locked store) updates the
    // one notice instead of stacking them.
    if (!notice_) {
        notice_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tessly"), text, QMessageBox::Ok, this);
        notice_->setAttribute(Qt::WA_DeleteOnClose);
        notice_->setWindowModality(Qt::NonModal);
    }
    notice_->setText(text);
    notice_->show();
}
