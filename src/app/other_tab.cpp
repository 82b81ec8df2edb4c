// The Other tab: autostart, the tile's on-top, corner, transparency and
// snapping switches, and the snapping margin.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/autostart.h"
#include "app/check_button.h"
#include "app/main_window.h"
#include "app/margin_spin_box.h"
#include "app/tab_layout.h"
#include "common/log_macros.h"
#include "common/relay_queue.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/tile.h"

QWidget* MainWindow::create_other_tab() {
    auto* tab = new QWidget(tabs);
    TabColumn column(tab);

    auto check = [this, tab](const char* text, int on, int off, void (MainWindow::*handler)(), bool needs_tile) {
        auto* button = new CheckButton(QString::fromUtf8(text), on, off, nullptr, tab);
        enable_when_loaded(button, needs_tile);
        button->set_command([this, handler, text, button] {
            run_control(
                text, [&] { (this->*handler)(); }, [button] { button->undo(); });
        });
        return button;
    };
    // Autostart and start-hidden need only the settings store.
    auto_run = check("是否允许开机自启", 1, 0, &MainWindow::set_auto_run, false);
    tile_top = check("是否开启磁贴的置顶功能", 1, 0, &MainWindow::set_tile_top, true);
    task_radius = check("是否开启磁贴的圆角功能", 25, 0, &MainWindow::set_task_radius, true);
    reopen_to_backend =
        check("是否打开软件直接进入后台（自动关闭主页）", 1, 0, &MainWindow::set_reopen_to_backend, false);
    tile_transparent = check("是否开启全透明效果（仅Acrylic）", 1, 0, &MainWindow::set_tile_transparent, true);
    tile_auto_margin = check("是否开启磁贴的自动贴边功能", 1, 0, &MainWindow::set_tile_auto_margin, true);

    QVBoxLayout* other = column.add_group(QStringLiteral("其他设置"), 15, 15);
    for (CheckButton* b : {auto_run, tile_top, task_radius, reopen_to_backend}) add_padded(other, b, 5);
    QVBoxLayout* acrylic = column.add_group(QStringLiteral("Acrylic设置"), 5, 5);
    add_padded(acrylic, tile_transparent, 5);
    QVBoxLayout* snapping = column.add_group(QStringLiteral("贴边设置"), 15, 15);
    add_padded(snapping, tile_auto_margin, 5);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* margin_label = new QLabel(QStringLiteral("贴边边距："), tab);
    row->addWidget(margin_label);
    row->addSpacing(5);
    tile_auto_margin_length = new MarginSpinBox(tab);
    margin_label->setBuddy(tile_auto_margin_length);
    tile_auto_margin_length->setAccessibleName(QStringLiteral("贴边边距"));
    row->addWidget(tile_auto_margin_length, 1);
    row->addSpacing(10);
    enable_when_loaded(tile_auto_margin_length);
    auto* change = new QPushButton(QStringLiteral("更改"), tab);
    enable_when_loaded(change);
    change->setProperty("outline", true);
    connect(change, &QPushButton::clicked, this, [this] {
        // A failed write shows the margin in force again.
        run_control(
            "更改", [&] { set_auto_margin_length(); },
            [this] {
                if (tile) tile_auto_margin_length->set_value(tile->offset);
            });
    });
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
    auto_run->setToolTip({});
}

void MainWindow::check_auto_run() {
    const std::string exe = autostart_exe();
    const AutostartCheck check = check_autostart(exe);
    if (check.disabled) {
        // The system will not start it, whatever is stored: the box says so.
        auto_run->set_value(0);
        auto_run->setToolTip(QString::fromStdString("开机自启已在" + check.disabled_where + "中关闭"));
        TLOG_INFO(logger, "autostart is turned off in {}", check.disabled_where);
    } else if (check.rewritten && check.error.empty()) {
        TLOG_INFO(logger, "autostart entry '{}' did not start this program: rewritten to start {}", check.was, exe);
    } else if (check.rewritten) {
        TLOG_ERROR(logger, "autostart entry '{}' does not start this program and cannot be rewritten: {}", check.was,
                   check.error);
    }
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
    const auto value = typed_margin_length(text);
    tile_auto_margin_length->set_refused(!value);
    if (!value) {
        throw std::invalid_argument("'" + text.toStdString() + "': " + MarginSpinBox::range_text().toStdString());
    }
    write_setting_item(key::tile_auto_margin_length, std::int64_t{*value});
    tile->modify_offset(*value);
}
