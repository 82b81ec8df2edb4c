// The Home tab: the five main functions and the three theme and mode choices.

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/about_tab.h"
#include "app/autostart.h"
#include "app/main_window.h"
#include "app/tab_layout.h"
#include "common/log_macros.h"
#include "common/program_dir.h"
#include "common/report_failure.h"
#include "dialogs/dialogs.h"
#include "store/backups.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/tasks.h"
#include "tile/tile.h"

void TextVariable::set(const QString& text) {
    value = text;
    if (box) {
        const QSignalBlocker block(box.data());
        box->setCurrentIndex(box->findText(text));
    }
}

QWidget* MainWindow::create_main_tab() {
    auto* tab = new QWidget(tabs);
    TabColumn column(tab);

    QVBoxLayout* functions = column.add_group(QStringLiteral("主要功能"), 8, 8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(5);
    struct Button {
        const char* text;
        const char* name;  // the same control in the next Home tab
        void (MainWindow::*handler)();
    };
    const Button buttons[] = {
        {"新建日程", "create_task", &MainWindow::create_task}, {"删除全部", "del_all", &MainWindow::del_all},
        {"全部日程", "all_tasks", &MainWindow::all_tasks},     {"使用说明", "help", &MainWindow::help},
        {"检查更新", "set_update", &MainWindow::set_update},   {"恢复默认", "set_reset", &MainWindow::set_reset},
    };
    for (const auto& [text, name, handler] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text), tab);
        button->setObjectName(QLatin1String(name));
        button->setProperty("outline", true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Help, update check and restore defaults need neither store nor tile.
        if (handler == &MainWindow::create_task || handler == &MainWindow::del_all || handler == &MainWindow::all_tasks)
            enable_when_loaded(button);
        connect(button, &QPushButton::clicked, this,
                [this, handler, text] { report_failure(logger, text, [&] { (this->*handler)(); }); });
        row->addWidget(button, 1);
    }
    functions->addLayout(row);

    struct Combo {
        const char* title;
        TextVariable* variable;
        QStringList values;
        void (MainWindow::*handler)();
        bool needs_tile;
    };
    const Combo combos[] = {
        {"计时模式",
         &mode,
         {QString::fromUtf8(kNormalMode), QString::fromUtf8(kUrgentMode)},
         &MainWindow::change_mode,
         true},
        {"磁贴主题", &tile_theme_name, {"Acrylic", "Aero"}, &MainWindow::change_title_theme, true},
        {"界面主题", &theme_name, theme_names(), &MainWindow::change_theme, false},
    };
    for (const Combo& c : combos) {
        QVBoxLayout* inner = column.add_group(QString::fromUtf8(c.title), 8, 8);
        auto* box = new QComboBox(tab);
        box->setObjectName(QString::fromUtf8(c.title));
        box->setAccessibleName(QString::fromUtf8(c.title));
        box->addItems(c.values);
        c.variable->box = box;
        c.variable->set(c.variable->value);
        enable_when_loaded(box, c.needs_tile);
        add_padded(inner, box, 5);
        TextVariable* variable = c.variable;
        const auto handler = c.handler;
        const bool needs_tile = c.needs_tile;
        const char* title = c.title;
        connect(box, &QComboBox::activated, this, [this, box, variable, handler, needs_tile, title] {
            const QString before = variable->value;
            variable->value = box->currentText();
            // Until loading has opened the stores (and made the tile) there is
            // nothing to act on.
            if (!mysetting_dict || (needs_tile && !tile)) return;
            // The box may be gone by the undo (a theme change rebuilds the tab);
            // the variable shows the value in the box in force.
            run_control(
                title, [&] { (this->*handler)(); },
                [this, variable, before] {
                    variable->set(before);
                    if (variable == &theme_name) theme_use(before);
                });
        });
    }
    column.finish();
    return tab;
}

void MainWindow::create_task() {
    if (!tile) return;
    WindowOptions options;
    options.pre_window = tile;
    options.title = QStringLiteral("新建日程");
    options.height = 180;
    open_new_task_window(tile, options);
}

void MainWindow::del_all() {
    if (!tile) return;
    WindowOptions options;
    options.title = QStringLiteral("删除全部");
    options.pre_window = tile;
    options.height = 150;
    open_ask_del_window(tile, options);
}

void MainWindow::all_tasks() {
    if (!tile) return;
    open_all_tasks_window(tile);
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
    open_update_window(this, version, exe_dir_path, logger, options);
}

void MainWindow::set_reset() {
    WindowOptions options;
    options.title = QStringLiteral("恢复默认");
    options.pre_window = this;
    options.height = 150;
    // The reset runs on a thread of the dialog's: after the writes already
    // queued for the two stores, so that none of them lands after it.
    std::vector<std::function<bool(std::chrono::milliseconds)>> flushers;
    for (const auto* store : {mydb_dict.get(), mysetting_dict.get()})
        if (store) flushers.push_back(store->flusher());
    open_ask_reset_window(
        this,
        [flushers, dir = exe_dir_path, log = logger] {
            for (const auto& flush : flushers) flush(KeyValueStore::kBusyTimeout * 2);
            // Copies of what is about to go; without them nothing is reset.
            for (const char* file : {kTaskStoreFile, kSettingsStoreFile}) back_up(dir, file, log);
            reset_stores(dir, log);
        },
        [this] {
            // The stored auto_run is 0 again; the entry must not outlive it.
            report_failure(logger, "恢复默认", [&] { set_autostart(false, autostart_exe()); });
            exit();
        },
        options);
}

void MainWindow::change_mode() {
    if (!ready()) return;
    // The list reads the mode from the store while drawing: write first.
    write_setting_item(key::mode, mode.value.toStdString());
    tile->queue->post("refresh_tasks");
}

void MainWindow::change_title_theme() {
    if (!ready()) return;
    tile->queue->post(tile_theme_name.value == QLatin1String("Acrylic") ? "update_theme_Acrylic" : "update_theme_Aero");
    write_setting_item(key::tile_theme_name, tile_theme_name.value.toStdString());
}

void MainWindow::change_theme() {
    // The focus goes back to the same control of the new tab.
    QString focused;
    if (QWidget* focus = QApplication::focusWidget(); focus && main_tab && main_tab->isAncestorOf(focus)) {
        focused = focus->objectName();
    }
    // The old tab goes at once from the notebook but is deleted later: this may
    // run inside a signal of its own combo box.
    if (main_tab) {
        const int index = tabs->indexOf(main_tab);
        if (index >= 0) tabs->removeTab(index);
        main_tab->hide();
        main_tab->deleteLater();
        main_tab = nullptr;
    }
    QString name = theme_name.value;
    if (!theme_use(name)) {
        // Only a damaged or hand-edited store names a theme we do not have.
        TLOG_INFO(logger, "未知的界面主题 '{}'，改用 {}", name.toStdString(), kDefaultTheme);
        name = QString::fromUtf8(kDefaultTheme);
        theme_use(name);
    }
    if (about_tab_) about_tab_->take_theme();
    main_tab = create_main_tab();
    tabs->insertTab(0, main_tab, QStringLiteral("主页"));
    tabs->setCurrentIndex(0);
    if (!focused.isEmpty()) {
        if (auto* again = main_tab->findChild<QWidget*>(focused)) again->setFocus(Qt::OtherFocusReason);
    }
    theme_name.set(name);
    if (mysetting_dict) write_setting_item(key::theme_name, name.toStdString());
}
