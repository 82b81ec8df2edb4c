// The controller's side of the tabs: what their signals do. Each handler
// writes its setting first and then makes the tile follow (the redraw reads
// its values from the store); a failed write puts the control back.

#include <QApplication>
#include <QTabWidget>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/about_tab.h"
#include "app/autostart.h"
#include "app/control_tab.h"
#include "app/home_tab.h"
#include "app/main_window.h"
#include "app/margin_spin_box.h"
#include "app/other_tab.h"
#include "common/log_macros.h"
#include "common/program_dir.h"
#include "common/relay_queue.h"
#include "common/report_failure.h"
#include "dialogs/dialogs.h"
#include "store/backups.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/tasks.h"
#include "tile/tile.h"

// ------------------------------------------------------------------ Home tab

HomeTab* MainWindow::create_main_tab() {
    auto* tab = new HomeTab(mode_, tile_theme_name_, theme_name_, tabs_);
    tab->enable(can_use(false), can_use(true));
    const std::tuple<void (HomeTab::*)(), const char*, void (MainWindow::*)()> buttons[] = {
        {&HomeTab::create_task_requested, "新建日程", &MainWindow::create_task},
        {&HomeTab::del_all_requested, "删除全部", &MainWindow::del_all},
        {&HomeTab::all_tasks_requested, "全部日程", &MainWindow::all_tasks},
        {&HomeTab::help_requested, "使用说明", &MainWindow::help},
        {&HomeTab::set_update_requested, "检查更新", &MainWindow::set_update},
        {&HomeTab::set_reset_requested, "恢复默认", &MainWindow::set_reset},
    };
    for (const auto& [pressed, text, handler] : buttons) {
        connect(tab, pressed, this,
                [this, text, handler] { report_failure(logger_, text, [&] { (this->*handler)(); }); });
    }
    connect(tab, &HomeTab::chosen, this, [this](const char* key, const QString& text, const char* action) {
        QString& variable = *text_slot(key);
        const QString before = variable;
        variable = text;
        const bool is_theme = std::string_view(key) == key::theme_name;
        // Until loading has opened the stores (and made the tile) there is
        // nothing to act on.
        if (!mysetting_dict_ || (!is_theme && !tile_)) return;
        void (MainWindow::*handler)() = is_theme ? &MainWindow::change_theme
                                        : std::string_view(key) == key::tile_theme_name
                                            ? &MainWindow::change_title_theme
                                            : &MainWindow::change_mode;
        // The tab may be gone by the undo (a theme change rebuilds it); the
        // variable shows the value in the tab in force.
        run_control(
            action, [&] { (this->*handler)(); },
            [this, key, before, is_theme] {
                set_text_variable(key, before);
                if (is_theme) theme_use(before);
            });
    });
    return tab;
}

QString* MainWindow::text_slot(std::string_view key) {
    if (key == key::theme_name) return &theme_name_;
    if (key == key::tile_theme_name) return &tile_theme_name_;
    if (key == key::mode) return &mode_;
    return nullptr;
}

QString MainWindow::text_variable(const char* key) const {
    const QString* value = const_cast<MainWindow*>(this)->text_slot(key);
    return value ? *value : QString();
}

void MainWindow::set_text_variable(const char* key, const QString& text) {
    if (QString* variable = text_slot(key)) *variable = text;
    if (home_tab_) home_tab_->show_text(key, text);
}

void MainWindow::create_task() {
    if (!tile_) return;
    WindowOptions options;
    options.pre_window = tile_;
    options.title = QStringLiteral("新建日程");
    options.height = 180;
    open_new_task_window(tile_, options);
}

void MainWindow::del_all() {
    if (!tile_) return;
    WindowOptions options;
    options.title = QStringLiteral("删除全部");
    options.pre_window = tile_;
    options.height = 150;
    open_ask_del_window(tile_, options);
}

void MainWindow::all_tasks() {
    if (!tile_) return;
    open_all_tasks_window(tile_);
}

void MainWindow::help() {
    WindowOptions options;
    options.title = QStringLiteral("使用说明");
    options.width = 1000;
    options.height = 600;
    open_help_window(QString::fromStdString(program_file("introduction.md")), options);
}

void MainWindow::set_update() {
    WindowOptions options;
    options.title = QStringLiteral("检查更新");
    options.height = 100;
    options.pre_window = this;
    open_update_window(this, version_, data_dir_, logger_, options);
}

void MainWindow::set_reset() {
    WindowOptions options;
    options.title = QStringLiteral("恢复默认");
    options.pre_window = this;
    options.height = 150;
    // The reset runs on a thread of the dialog's: after the writes already
    // queued for the two stores, so that none of them lands after it.
    std::vector<std::function<bool(std::chrono::milliseconds)>> flushers;
    for (const auto* store : {mydb_dict_.get(), mysetting_dict_.get()})
        if (store) flushers.push_back(store->flusher());
    open_ask_reset_window(
        this,
        [flushers, dir = data_dir_, log = logger_] {
            for (const auto& flush : flushers) flush(KeyValueStore::kBusyTimeout * 2);
            // Copies of what is about to go; without them nothing is reset.
            for (const char* file : {kTaskStoreFile, kSettingsStoreFile}) back_up(dir, file, log);
            reset_stores(dir, log);
        },
        [this] {
            // The stored auto_run is 0 again; the entry must not outlive it.
            report_failure(logger_, "恢复默认", [&] { set_autostart(false, autostart_exe()); });
            exit();
        },
        options);
}

void MainWindow::change_mode() {
    if (!ready()) return;
    // The list reads the mode from the store while drawing: write first.
    write_setting_item(key::mode, mode_.toStdString());
    tile_->queue->post("refresh_tasks");
}

void MainWindow::change_title_theme() {
    if (!ready()) return;
    tile_->queue->post(tile_theme_name_ == QLatin1String("Acrylic") ? "update_theme_Acrylic" : "update_theme_Aero");
    write_setting_item(key::tile_theme_name, tile_theme_name_.toStdString());
}

void MainWindow::change_theme() {
    // The focus goes back to the same control of the new tab.
    QString focused;
    if (QWidget* focus = QApplication::focusWidget(); focus && home_tab_ && home_tab_->isAncestorOf(focus)) {
        focused = focus->objectName();
    }
    HomeTab* old = home_tab_;
    home_tab_ = nullptr;
    QString name = theme_name_;
    if (!theme_use(name)) {
        // Only a damaged or hand-edited store names a theme we do not have.
        TLOG_INFO(logger_, "未知的界面主题 '{}'，改用 {}", name.toStdString(), kDefaultTheme);
        name = QString::fromUtf8(kDefaultTheme);
        theme_use(name);
    }
    if (about_tab_) about_tab_->take_theme();
    home_tab_ = create_main_tab();
    // The new tab is put in front before the old one goes, so that no other
    // page comes to the front meanwhile (it would be made for nothing). The
    // old one is deleted later: this may run inside a signal of its own combo
    // box.
    tabs_->insertTab(0, home_tab_, QStringLiteral("主页"));
    tabs_->setCurrentIndex(0);
    if (old) {
        const int index = tabs_->indexOf(old);
        if (index >= 0) tabs_->removeTab(index);
        old->hide();
        old->deleteLater();
    }
    if (!focused.isEmpty()) {
        if (auto* again = home_tab_->findChild<QWidget*>(focused)) again->setFocus(Qt::OtherFocusReason);
    }
    set_text_variable(key::theme_name, name);
    if (mysetting_dict_) write_setting_item(key::theme_name, name.toStdString());
}

// --------------------------------------------------------------- Control tab

void MainWindow::connect_control_tab() {
    connect(control_tab_, &ControlTab::moved, this,
            [this](const char* key, int element, int value, const char* action) {
                run_control(
                    action,
                    [&] {
                        if (element < 0)
                            change_font_size(key, value);
                        else
                            change_geometry(element, value);
                    },
                    [this, key, element] { control_tab_->undo(key, element); });
            });
}

// The font sizes (`title_scale`, `time_scale`, `count_scale`): the cards are
// redrawn at once, not through the tile's relay.
void MainWindow::change_font_size(const char* key, int value) {
    if (!ready()) return;
    write_setting_item(key, std::int64_t{value}, true);
    tile_->tasks->refresh_tasks();
}

// The other three elements come from the store, never from the other sliders.
// A drag's writes are merged: the store is written about ten times a second,
// always with the last position, while the tile follows every move.
void MainWindow::change_geometry(int index, int value) {
    if (!ready()) return;
    Quad geometry = read_quad(*mysetting_dict_, key::task_geometry, logger_);
    geometry[static_cast<size_t>(index)] = value;
    write_setting_item(key::task_geometry, geometry, true);
    tile_->tasks->refresh_tasks();
}

// ----------------------------------------------------------------- Other tab

void MainWindow::connect_other_tab() {
    connect(other_tab_, &OtherTab::switched, this, [this](const char* key, int value, const char* action) {
        using Handler = void (MainWindow::*)(int);
        const std::pair<const char*, Handler> handlers[] = {
            {key::auto_run, &MainWindow::set_auto_run},
            {key::tile_top, &MainWindow::set_tile_top},
            {key::task_radius, &MainWindow::set_task_radius},
            {key::reopen_to_backend, &MainWindow::set_reopen_to_backend},
            {key::tile_transparent, &MainWindow::set_tile_transparent},
            {key::tile_auto_margin, &MainWindow::set_tile_auto_margin},
        };
        for (const auto& [k, handler] : handlers) {
            if (std::string_view(k) != key) continue;
            run_control(
                action, [&] { (this->*handler)(value); }, [this, key] { other_tab_->undo(key); });
        }
    });
    connect(other_tab_, &OtherTab::margin_length_submitted, this, [this](const QString& text) {
        // A failed write shows the margin in force again.
        run_control(
            "更改", [&] { set_auto_margin_length(text); },
            [this] {
                if (tile_) other_tab_->show_margin_length(tile_->offset);
            });
    });
}

void MainWindow::set_auto_run(int value) {
    if (!mysetting_dict_) return;
    write_setting_item(key::auto_run, std::int64_t{value});
    set_autostart(value != 0, autostart_exe());
    other_tab_->set_tip(key::auto_run, {});
}

void MainWindow::check_auto_run() {
    const std::string exe = autostart_exe();
    const AutostartCheck check = check_autostart(exe);
    if (check.disabled) {
        // The system will not start it, whatever is stored: the box says so.
        other_tab_->show_value(key::auto_run, 0);
        other_tab_->set_tip(key::auto_run, QString::fromStdString("开机自启已在" + check.disabled_where + "中关闭"));
        TLOG_INFO(logger_, "autostart is turned off in {}", check.disabled_where);
    } else if (check.rewritten && check.error.empty()) {
        TLOG_INFO(logger_, "autostart entry '{}' did not start this program: rewritten to start {}", check.was, exe);
    } else if (check.rewritten) {
        TLOG_ERROR(logger_, "autostart entry '{}' does not start this program and cannot be rewritten: {}", check.was,
                   check.error);
    }
}

void MainWindow::set_tile_top(int value) {
    if (!ready()) return;
    write_setting_item(key::tile_top, std::int64_t{value});
    tile_->queue->post(value == 1 ? "set_window_top" : "cancel_window_top");
}

void MainWindow::set_task_radius(int value) {
    if (!ready()) return;
    write_setting_item(key::task_radius, std::int64_t{value});
    tile_->queue->post(value == 0 ? "set_task_right_angle" : "set_task_round_angle");
}

void MainWindow::set_reopen_to_backend(int value) {
    // Takes effect at the next start.
    if (!mysetting_dict_) return;
    write_setting_item(key::reopen_to_backend, std::int64_t{value});
}

void MainWindow::set_tile_transparent(int value) {
    if (!ready()) return;
    write_setting_item(key::tile_transparent, std::int64_t{value});
    tile_->modify_transparent(value);
}

void MainWindow::set_tile_auto_margin(int value) {
    if (!ready()) return;
    write_setting_item(key::tile_auto_margin, std::int64_t{value});
    tile_->modify_auto_margin(value);
}

void MainWindow::set_auto_margin_length(const QString& text) {
    if (!ready()) return;
    const auto value = typed_margin_length(text);
    other_tab_->set_margin_refused(!value);
    if (!value) {
        throw std::invalid_argument("'" + text.toStdString() + "': " + MarginSpinBox::range_text().toStdString());
    }
    write_setting_item(key::tile_auto_margin_length, std::int64_t{*value});
    tile_->modify_offset(*value);
}
