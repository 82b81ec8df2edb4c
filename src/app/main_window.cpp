#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/autostart.h"
#include "app/check_button.h"
#include "app/margin_spin_box.h"
#include "app/scale_frame.h"
#include "app/wait_window.h"
#include "common/gui_call.h"
#include "common/program_dir.h"
#include "common/relay.h"
#include "common/report_failure.h"
#include "dialogs/dialogs.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "tray/sys_tray_icon.h"

// The window's pointer is read and cleared on the GUI thread only, so a worker
// that hands work to the GUI thread after the window is gone finds it null.
struct MainWindow::Shared {
    MainWindow* window = nullptr;
    std::shared_ptr<RelayQueue> queue;
    Logger logger;
    std::string exe_dir_path;
    std::atomic<bool> finished{false};
    // Quit requests can arrive together (tray, signal, close button, restore
    // defaults): the first one ends the program, the rest find it under way.
    std::atomic<bool> exit_requested{false};
    std::once_flag exit_recorded;
};

namespace {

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

// A tab's column of titled groups. Between two groups the larger of their
// paddings applies, not the sum, and the last group's lower padding gives way
// to the stretch below it: so every tab fits the 499 x 466 window.
class TabColumn {
public:
    explicit TabColumn(QWidget* tab) : tab_(tab), column_(new QVBoxLayout(tab)) {
        column_->setContentsMargins(10, 10, 10, 10);
        column_->setSpacing(0);
    }

    // A group with `above` and `below` pixels around it; returns its layout.
    QVBoxLayout* add_group(const QString& title, int above, int below) {
        auto* group = new QGroupBox(title, tab_);
        auto* inner = new QVBoxLayout(group);
        inner->setContentsMargins(10, 10, 10, 10);
        inner->setSpacing(0);
        column_->addSpacing(std::max(pending_, above));
        column_->addWidget(group);
        pending_ = below;
        return inner;
    }

    void finish() { column_->addStretch(1); }

private:
    QWidget* tab_;
    QVBoxLayout* column_;
    int pending_ = 0;
};

// One control of a group, with `pad` pixels above and below it.
void add_padded(QVBoxLayout* inner, QWidget* widget, int pad) {
    inner->addSpacing(pad);
    inner->addWidget(widget);
    inner->addSpacing(pad);
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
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

WindowOptions main_window_options(WindowOptions options) {
    if (!options.title) options.title = QStringLiteral("Tessly");
    if (!options.topmost) options.topmost = 1;
    if (!options.width) options.width = 499;
    if (!options.height) options.height = 466;
    return options;
}

// The tray thread's body: builds the icon and runs its loop until "退出".
// It holds only the shared state, never the window itself.
void run_tray(const std::shared_ptr<MainWindow::Shared>& shared, const std::string& icon, const std::string& hover_text,
              std::unique_ptr<TrayBackend> backend = nullptr) {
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

}  // namespace

void TextVariable::set(const QString& text) {
    value = text;
    if (box) {
        const QSignalBlocker block(box.data());
        box->setCurrentIndex(box->findText(text));
    }
}

MainWindow::MainWindow(std::string version_, std::string icon_, Logger logger_, std::string exe_dir_path_,
                       const WindowOptions& options, bool start_tray)
    : CustomWindow(main_window_options(options)),
      version(std::move(version_)),
      logger(std::move(logger_)),
      exe_dir_path(std::move(exe_dir_path_)),
      icon(std::move(icon_)),
      queue(std::make_shared<RelayQueue>()),
      shared_(std::make_shared<Shared>()) {
    shared_->window = this;
    shared_->queue = queue;
    shared_->logger = logger;
    shared_->exe_dir_path = exe_dir_path;

    // The program ends through exit() alone, never because a dialog closed
    // while the main window was hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    install_task_editor_opener();

    // Layout: a notebook filling the window, inside a 10-pixel margin.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    nb = new QTabWidget(this);
    outer->addWidget(nb);
    main_tab = create_main_tab();
    nb->addTab(main_tab, QStringLiteral("主页"));
    control_tab = create_control_tab();
    nb->addTab(control_tab, QStringLiteral("控制"));
    orther_tab = create_orther_tab();
    nb->addTab(orther_tab, QStringLiteral("其他"));
    about_tab = create_about_tab();
    nb->addTab(about_tab, QStringLiteral("关于"));
    nb->setCurrentIndex(0);
    enable_when_loaded(control_tab);
    enable_when_loaded(orther_tab);

    set_position(QStringLiteral("center"));
    // Shown while loading, with the initial values, as the first window.
    show();

    relay_ = new Relay(this, queue, 1000, [this](const std::string& message) { relay(message); });

    if (start_tray) {
        std::thread(run_tray, shared_, icon, std::string("Tessly"), nullptr).detach();
    }
    std::thread(&MainWindow::initialization, shared_).detach();
}

MainWindow::~MainWindow() {
    shared_->window = nullptr;
    delete wait_window.data();
    // The tile reads the stores: it goes before them.
    delete tile;
    tile = nullptr;
}

// ---------------------------------------------------------------- lifecycle

void MainWindow::exit() { exit_through(shared_); }

void MainWindow::exit_at_once() {
    // The record may be under way on the thread of the first request:
    // call_once waits for it, so it is written once and whole.
    record_exit(*shared_);
    logger->flush();
    std::fflush(nullptr);
    std::_Exit(1);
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

void MainWindow::show_() { show_through(shared_); }

void MainWindow::close_() {
    auto shared = shared_;
    call_on_gui([shared] {
        if (shared->window) shared->window->hide();
    });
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
    reset_stores(exe_dir_path, logger);
    // The stored auto_run is 0 again; the entry must not outlive it.
    set_autostart(false, autostart_exe());
}

void MainWindow::backend(const std::string& hover_text, std::unique_ptr<TrayBackend> tray) {
    run_tray(shared_, icon, hover_text, std::move(tray));
}

std::string MainWindow::autostart_exe() const {
    return autostart_target(program_dir(), QCoreApplication::applicationFilePath().toStdString());
}

// ---------------------------------------------------------------- loading

void MainWindow::initialization(std::shared_ptr<Shared> shared) {
    const Logger& log = shared->logger;
    const std::string& dir = shared->exe_dir_path;
    shared->queue->post("show_wait_window");
    try {
        first_run_if_needed(dir, log);
        auto db = std::make_unique<KeyValueStore>(task_store_path(dir), log);
        auto settings = std::make_unique<KeyValueStore>(settings_store_path(dir), log);
        TLOG_INFO(log, "{}", settings_record(*settings));

        KeyValueStore& st = *settings;
        const Quad tile_geometry = read_quad(st, key::tile_geometry, log);
        const Quad task_geometry = read_quad(st, key::task_geometry, log);
        const QString theme = QString::fromStdString(read_text(st, key::theme_name, log));
        const QString tile_theme = QString::fromStdString(read_text(st, key::tile_theme_name, log));
        const QString mode = QString::fromStdString(read_text(st, key::mode, log));
        const int tile_top = static_cast<int>(read_int(st, key::tile_top, log));
        const int task_radius = static_cast<int>(read_int(st, key::task_radius, log));
        const int reopen = static_cast<int>(read_int(st, key::reopen_to_backend, log));
        const int auto_run = static_cast<int>(read_int(st, key::auto_run, log));
        const int auto_margin = static_cast<int>(read_int(st, key::tile_auto_margin, log));
        const auto margin_length = read_int(st, key::tile_auto_margin_length, log);
        const int transparent = static_cast<int>(read_int(st, key::tile_transparent, log));
        const int time = static_cast<int>(read_int(st, key::time_scale, log));
        const int title = static_cast<int>(read_int(st, key::title_scale, log));
        const int count = static_cast<int>(read_int(st, key::count_scale, log));

        // Each fill is carried out on the GUI thread and finished before the next.
        const std::vector<std::function<void(MainWindow&)>> fills = {
            [&](MainWindow& w) { w.theme_name.set(theme); },
            [&](MainWindow& w) { w.tile_theme_name.set(tile_theme); },
            [&](MainWindow& w) { w.mode.set(mode); },
            [&](MainWindow& w) { w.tile_top->set_value(tile_top); },
            [&](MainWindow& w) { w.task_radius->set_value(task_radius); },
            [&](MainWindow& w) { w.reopen_to_backend->set_value(reopen); },
            [&](MainWindow& w) { w.auto_run->set_value(auto_run); },
            [&](MainWindow& w) { w.tile_auto_margin->set_value(auto_margin); },
            [&](MainWindow& w) { w.tile_auto_margin_length->set_value(margin_length); },
            [&](MainWindow& w) { w.tile_transparent->set_value(transparent); },
            [&](MainWindow& w) { w.time_scale->set_value(time); },
            [&](MainWindow& w) { w.title_scale->set_value(title); },
            [&](MainWindow& w) { w.count_scale->set_value(count); },
            [&](MainWindow& w) { w.task_width_scale->set_value(static_cast<int>(task_geometry[0])); },
            [&](MainWindow& w) { w.task_height_scale->set_value(static_cast<int>(task_geometry[1])); },
            [&](MainWindow& w) { w.task_margin_x_scale->set_value(static_cast<int>(task_geometry[2])); },
            [&](MainWindow& w) { w.task_margin_y_scale->set_value(static_cast<int>(task_geometry[3])); },
            // The handlers act once the stores are in place, after the fills,
            // so that nothing a user does meanwhile is overwritten by them.
            [&](MainWindow& w) {
                w.mydb_dict = std::move(db);
                w.mysetting_dict = std::move(settings);
                w.tile_geometry = tile_geometry;
                w.task_geometry = task_geometry;
            },
        };
        for (const auto& fill : fills) {
            if (!on_window(shared, fill)) return;
        }
    } catch (const std::exception& e) {
        TLOG_ERROR(log, "读取数据失败: {}", e.what());
        const QString what = QString::fromLocal8Bit(e.what());
        on_window(shared, [what](MainWindow& w) {
            auto* box =
                new QMessageBox(QMessageBox::Critical, QStringLiteral("Tessly"),
                                QStringLiteral("无法读取程序目录中的数据文件（my_db.sqlite、my_setting.sqlite），"
                                               "日程和设置暂不可用。\n请检查这两个文件后重新启动 Tessly。"),
                                QMessageBox::Ok, &w);
            box->setDetailedText(what);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        });
        shared->queue->post("close_wait_window");
        shared->finished = true;
        return;
    }
    for (const char* message : {"change_theme", "judge_reopen_to_backend", "show_tile", "close_wait_window"}) {
        shared->queue->post(message);
    }
    shared->finished = true;
}

bool MainWindow::initialization_finished() const { return shared_->finished; }

void MainWindow::relay_now() { relay_->run_once(); }

void MainWindow::relay(const std::string& message) {
    if (message == "show_wait_window") {
        if (wait_window) return;
        WindowOptions options;
        options.width = 300;
        options.height = 80;
        options.title = QStringLiteral("读取数据");
        wait_window = new WaitWindow(options);
        wait_window->show();
    } else if (message == "change_theme") {
        change_theme();
    } else if (message == "judge_reopen_to_backend") {
        judge_reopen_to_backend();
    } else if (message == "show_tile") {
        show_tile();
    } else if (message == "close_wait_window") {
        // Closed by hand already: nothing to do.
        if (wait_window) wait_window->close();
        loading_done_ = true;
        // A load that failed leaves them disabled: they would have nothing to
        // act on.
        if (ready()) enable_loaded_controls();
    }
    // Any other message is not ours and is dropped.
}

void MainWindow::judge_reopen_to_backend() {
    if (reopen_to_backend->value() != 1) return;
    if (!system_tray_available()) {
        TLOG_INFO(logger, "没有可用的系统托盘，不进入后台：主窗口保持显示");
        return;
    }
    close_();
}

void MainWindow::show_tile() {
    if (tile || !mydb_dict || !mysetting_dict) return;
    WindowOptions options;
    options.title = QStringLiteral("TesslyTile");
    options.topmost = tile_top->value();
    options.position = QStringLiteral("custom");
    options.overrideredirect = 1;
    options._auto_margin = tile_auto_margin->value();
    options.offset = parse_margin_length(tile_auto_margin_length->text()).value_or(0);
    options._geometry =
        std::array<double, 4>{static_cast<double>(tile_geometry[0]), static_cast<double>(tile_geometry[1]),
                              static_cast<double>(tile_geometry[2]), static_cast<double>(tile_geometry[3])};
    tile = new Tile("#000000", exe_dir_path, mydb_dict.get(), mysetting_dict.get(), logger, options);
    tile->show();
}

bool MainWindow::ready() const { return tile && mysetting_dict; }

void MainWindow::enable_when_loaded(QWidget* control) {
    control->setEnabled(controls_enabled_);
    if (!controls_enabled_) waiting_controls_.emplace_back(control);
}

void MainWindow::enable_loaded_controls() {
    controls_enabled_ = true;
    for (const QPointer<QWidget>& control : waiting_controls_) {
        if (control) control->setEnabled(true);
    }
    waiting_controls_.clear();
}

void MainWindow::write_setting_item(const char* key, const Item& item) { write_setting(*mysetting_dict, key, item); }

// ---------------------------------------------------------------- Home tab

QWidget* MainWindow::create_main_tab() {
    auto* tab = new QWidget(nb);
    TabColumn column(tab);

    QVBoxLayout* functions = column.add_group(QStringLiteral("主要功能"), 8, 8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(5);
    const std::pair<const char*, void (MainWindow::*)()> buttons[] = {
        {"新建日程", &MainWindow::create_task}, {"删除全部", &MainWindow::del_all},   {"使用说明", &MainWindow::help},
        {"检查更新", &MainWindow::set_update},  {"恢复默认", &MainWindow::set_reset},
    };
    for (const auto& [text, handler] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text), tab);
        button->setProperty("outline", true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Help, update check and restore defaults need neither store nor tile.
        if (handler == &MainWindow::create_task || handler == &MainWindow::del_all) enable_when_loaded(button);
        connect(button, &QPushButton::clicked, this,
                [this, handler, text] { report_failure(text, [&] { (this->*handler)(); }); });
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
        box->addItems(c.values);
        c.variable->box = box;
        c.variable->set(c.variable->value);
        enable_when_loaded(box);
        add_padded(inner, box, 5);
        TextVariable* variable = c.variable;
        const auto handler = c.handler;
        const bool needs_tile = c.needs_tile;
        const char* title = c.title;
        connect(box, &QComboBox::activated, this, [this, box, variable, handler, needs_tile, title] {
            variable->value = box->currentText();
            // Until loading has opened the stores (and made the tile) there is
            // nothing to act on.
            if (!mysetting_dict || (needs_tile && !tile)) return;
            report_failure(title, [&] { (this->*handler)(); });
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
    open_ask_reset_window(
        this, [this] { reset(); }, [this] { exit(); }, options);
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
    // The old tab goes at once from the notebook but is deleted later: this may
    // run inside a signal of its own combo box.
    if (main_tab) {
        const int index = nb->indexOf(main_tab);
        if (index >= 0) nb->removeTab(index);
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
    // Rich text takes the link colour when it is laid out: lay it out anew.
    if (forum_address_) {
        const QString text = forum_address_->text();
        forum_address_->clear();
        forum_address_->setText(text);
    }
    main_tab = create_main_tab();
    nb->insertTab(0, main_tab, QStringLiteral("主页"));
    nb->setCurrentIndex(0);
    theme_name.set(name);
    if (mysetting_dict) write_setting_item(key::theme_name, name.toStdString());
}

// ---------------------------------------------------------------- Control tab

QWidget* MainWindow::create_control_tab() {
    auto* tab = new QWidget(nb);
    TabColumn column(tab);

    auto scale = [this, tab](const char* label, int value, int from, int to, void (MainWindow::*handler)()) {
        return new ScaleFrame(tab, QString::fromUtf8(label), value, from, to,
                              [this, handler, label](int) { report_failure(label, [&] { (this->*handler)(); }); });
    };
    // Created width first; shown with the height above it.
    task_width_scale = scale("日程宽度", 200, 200, 320, &MainWindow::control_task_width);
    task_height_scale = scale("日程高度", 40, 40, 80, &MainWindow::control_task_height);
    task_margin_x_scale = scale("左右边距", 1, 1, 20, &MainWindow::control_task_margin_x);
    task_margin_y_scale = scale("上下边距", 1, 1, 20, &MainWindow::control_task_margin_y);
    title_scale = scale("标题", 1, 1, 20, &MainWindow::control_title);
    time_scale = scale("时间", 1, 1, 20, &MainWindow::control_time);
    count_scale = scale("计数", 1, 1, 30, &MainWindow::control_count);

    // One label width for all seven, so the sliders line up.
    const int label_width = fontMetrics().horizontalAdvance(QStringLiteral("日程宽度")) + 6;
    for (ScaleFrame* s : {task_width_scale, task_height_scale, task_margin_x_scale, task_margin_y_scale, title_scale,
                          time_scale, count_scale}) {
        s->label->setFixedWidth(label_width);
    }

    QVBoxLayout* geometry = column.add_group(QStringLiteral("位置大小"), 15, 15);
    for (ScaleFrame* s : {task_height_scale, task_width_scale, task_margin_x_scale, task_margin_y_scale}) {
        add_padded(geometry, s, 5);
    }
    QVBoxLayout* fonts = column.add_group(QStringLiteral("字号设置"), 5, 5);
    for (ScaleFrame* s : {title_scale, time_scale, count_scale}) add_padded(fonts, s, 5);
    column.finish();
    return tab;
}

void MainWindow::control_title() {
    if (!ready()) return;
    write_setting_item(key::title_scale, std::int64_t{title_scale->get_value()});
    tile->tasks->refresh_tasks();
}

void MainWindow::control_time() {
    if (!ready()) return;
    write_setting_item(key::time_scale, std::int64_t{time_scale->get_value()});
    tile->tasks->refresh_tasks();
}

void MainWindow::control_count() {
    if (!ready()) return;
    write_setting_item(key::count_scale, std::int64_t{count_scale->get_value()});
    tile->tasks->refresh_tasks();
}

// The other three elements come from the store, never from the other sliders.
void MainWindow::change_geometry(int index, ScaleFrame* scale) {
    if (!ready()) return;
    Quad geometry = read_quad(*mysetting_dict, key::task_geometry, logger);
    geometry[static_cast<size_t>(index)] = scale->get_value();
    write_setting_item(key::task_geometry, geometry);
    tile->tasks->refresh_tasks();
}

void MainWindow::control_task_width() { change_geometry(0, task_width_scale); }
void MainWindow::control_task_height() { change_geometry(1, task_height_scale); }
void MainWindow::control_task_margin_x() { change_geometry(2, task_margin_x_scale); }
void MainWindow::control_task_margin_y() { change_geometry(3, task_margin_y_scale); }

// ---------------------------------------------------------------- Other tab

QWidget* MainWindow::create_orther_tab() {
    auto* tab = new QWidget(nb);
    TabColumn column(tab);

    auto check = [this, tab](const char* text, int on, int off, void (MainWindow::*handler)()) {
        return new CheckButton(
            QString::fromUtf8(text), on, off,
            [this, handler, text] { report_failure(text, [&] { (this->*handler)(); }); }, tab);
    };
    auto_run = check("是否允许开机自启", 1, 0, &MainWindow::set_auto_run);
    tile_top = check("是否开启磁贴的置顶功能", 1, 0, &MainWindow::set_tile_top);
    task_radius = check("是否开启磁贴的圆角功能", 25, 0, &MainWindow::set_task_radius);
    reopen_to_backend = check("是否打开软件直接进入后台（自动关闭主页）", 1, 0, &MainWindow::set_reopen_to_backend);
    tile_transparent = check("是否开启全透明效果（仅Acrylic）", 1, 0, &MainWindow::set_tile_transparent);
    tile_auto_margin = check("是否开启磁贴的自动贴边功能", 1, 0, &MainWindow::set_tile_auto_margin);

    QVBoxLayout* other = column.add_group(QStringLiteral("其他设置"), 15, 15);
    for (CheckButton* b : {auto_run, tile_top, task_radius, reopen_to_backend}) add_padded(other, b, 5);
    QVBoxLayout* acrylic = column.add_group(QStringLiteral("Acrylic设置"), 5, 5);
    add_padded(acrylic, tile_transparent, 5);
    QVBoxLayout* snapping = column.add_group(QStringLiteral("贴边设置"), 15, 15);
    add_padded(snapping, tile_auto_margin, 5);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new QLabel(QStringLiteral("贴边边距："), tab));
    row->addSpacing(5);
    tile_auto_margin_length = new MarginSpinBox(tab);
    row->addWidget(tile_auto_margin_length, 1);
    row->addSpacing(10);
    auto* change = new QPushButton(QStringLiteral("更改"), tab);
    change->setProperty("outline", true);
    connect(change, &QPushButton::clicked, this, [this] { report_failure("更改", [&] { set_auto_margin_length(); }); });
    row->addWidget(change);
    row->addSpacing(10);
    snapping->addSpacing(5);
    snapping->addLayout(row);
    snapping->addSpacing(5);
    column.finish();
    return tab;
}

void MainWindow::set_auto_run() {
    if (!mysetting_dict) return;
    const int value = auto_run->value();
    write_setting_item(key::auto_run, std::int64_t{value});
    set_autostart(value != 0, autostart_exe());
}

void MainWindow::set_tile_top() {
    if (!ready()) return;
    const int value = tile_top->value();
    write_setting_item(key::tile_top, std::int64_t{value});
    tile->queue->post(value == 1 ? "set_window_top" : "cancel_window_top");
}

void MainWindow::set_task_radius() {
    if (!ready()) return;
    const int value = task_radius->value();
    write_setting_item(key::task_radius, std::int64_t{value});
    tile->queue->post(value == 0 ? "set_task_right_angle" : "set_task_round_angle");
}

void MainWindow::set_reopen_to_backend() {
    // Takes effect at the next start.
    if (!mysetting_dict) return;
    write_setting_item(key::reopen_to_backend, std::int64_t{reopen_to_backend->value()});
}

void MainWindow::set_tile_transparent() {
    if (!ready()) return;
    const int value = tile_transparent->value();
    write_setting_item(key::tile_transparent, std::int64_t{value});
    tile->modify_transparent(value);
}

void MainWindow::set_tile_auto_margin() {
    if (!ready()) return;
    const int value = tile_auto_margin->value();
    write_setting_item(key::tile_auto_margin, std::int64_t{value});
    tile->modify_auto_margin(value);
}

void MainWindow::set_auto_margin_length() {
    if (!ready()) return;
    const QString text = tile_auto_margin_length->text();
    const auto value = parse_margin_length(text);
    if (!value) {
        std::cerr << "set_auto_margin_length: '" << text.toStdString() << "' is not a number" << std::endl;
        return;
    }
    write_setting_item(key::tile_auto_margin_length, std::int64_t{*value});
    tile->modify_offset(*value);
}

// ---------------------------------------------------------------- About tab

QWidget* MainWindow::create_about_tab() {
    auto* tab = new QWidget(nb);
    TabColumn column(tab);

    auto label = [tab](const QString& text) {
        auto* l = new QLabel(text, tab);
        l->setWordWrap(true);
        return l;
    };
    auto add_separator = [tab](QVBoxLayout* inner) {
        inner->addSpacing(10);
        inner->addWidget(separator(tab));
        inner->addSpacing(15);
    };

    QVBoxLayout* about = column.add_group(QStringLiteral("关于软件"), 15, 15);
    about->addWidget(label(QStringLiteral("Tessly：一款开源的桌面日程倒计时应用，基于 Qt Widgets 构建。")));
    add_separator(about);
    about->addWidget(label(QStringLiteral("主题美化：Qt Fusion")));
    about->addSpacing(6);
    about->addWidget(label(QStringLiteral("当前版本：Tessly V") + QString::fromStdString(version)));

    QVBoxLayout* forum = column.add_group(QStringLiteral("Qt Forum"), 15, 15);
    forum->addWidget(label(QStringLiteral("Qt 官方社区论坛：提问、分享经验、讨论 Qt 开发的方方面面。")));
    add_separator(forum);
    forum_address_ = label(QStringLiteral("网上论坛：<a href=\"https://forum.qt.io\">https://forum.qt.io</a>"));
    forum_address_->setTextFormat(Qt::RichText);
    forum_address_->setOpenExternalLinks(true);
    forum->addWidget(forum_address_);
    column.finish();
    return tab;
}
