// The Control tab: the cards' size and margins and the three font sizes.

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "app/scale_frame.h"
#include "app/tab_layout.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/tasks.h"
#include "tile/tile.h"

QWidget* MainWindow::create_control_tab() {
    auto* tab = new QWidget(tabs);
    TabColumn column(tab);

    auto scale = [this, tab](const char* label, int value, int from, int to, void (MainWindow::*handler)()) {
        auto* frame = new ScaleFrame(tab, QString::fromUtf8(label), value, from, to, nullptr);
        frame->set_command([this, handler, label, frame](int) {
            run_control(
                label, [&] { (this->*handler)(); }, [frame] { frame->undo(); });
        });
        return frame;
    };
    // Created in the order shown, height above width, so that Tab follows the
    // screen.
    task_height_scale = scale("日程高度", 40, 40, 80, &MainWindow::control_task_height);
    task_width_scale = scale("日程宽度", 200, 200, 320, &MainWindow::control_task_width);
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
    write_setting_item(key::title_scale, std::int64_t{title_scale->get_value()}, true);
    tile->tasks->refresh_tasks();
}

void MainWindow::control_time() {
    if (!ready()) return;
    write_setting_item(key::time_scale, std::int64_t{time_scale->get_value()}, true);
    tile->tasks->refresh_tasks();
}

void MainWindow::control_count() {
    if (!ready()) return;
    write_setting_item(key::count_scale, std::int64_t{count_scale->get_value()}, true);
    tile->tasks->refresh_tasks();
}

// The other three elements come from the store, never from the other sliders.
// A drag's writes are merged: the store is written about ten times a second,
// always with the last position, while the tile follows every move.
void MainWindow::change_geometry(int index, ScaleFrame* scale) {
    if (!ready()) return;
    Quad geometry = read_quad(*mysetting_dict, key::task_geometry, logger);
    geometry[static_cast<size_t>(index)] = scale->get_value();
    write_setting_item(key::task_geometry, geometry, true);
    tile->tasks->refresh_tasks();
}

void MainWindow::control_task_width() { change_geometry(0, task_width_scale); }
void MainWindow::control_task_height() { change_geometry(1, task_height_scale); }
void MainWindow::control_task_margin_x() { change_geometry(2, task_margin_x_scale); }
void MainWindow::control_task_margin_y() { change_geometry(3, task_margin_y_scale); }
