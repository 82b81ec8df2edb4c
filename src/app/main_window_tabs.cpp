// The controller's side of the tabs: what their signals do. Each handler
// writes its setting first and then makes the tile follow (the redraw reads
// its values from the store); a failed write puts the control back.

#include <stdexcept>
#include <string_view>

#include "app/autostart.h"
#include "app/control_tab.h"
#include "app/main_window.h"
#include "app/margin_spin_box.h"
#include "app/other_tab.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/tasks.h"
#include "tile/tile.h"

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
    tile->tasks->refresh_tasks();
}

// The other three elements come from the store, never from the other sliders.
// A drag's writes are merged: the store is written about ten times a second,
// always with the last position, while the tile follows every move.
void MainWindow::change_geometry(int index, int value) {
    if (!ready()) return;
    Quad geometry = read_quad(*mysetting_dict, key::task_geometry, logger);
    geometry[static_cast<size_t>(index)] = value;
    write_setting_item(key::task_geometry, geometry, true);
    tile->tasks->refresh_tasks();
}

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
                if (tile) other_tab_->show_margin_length(tile->offset);
            });
    });
}

void MainWindow::set_auto_run(int value) {
    if (!mysetting_dict) return;
    write_setting_item(key::auto_run, std::int64_t{value});
    set_autostart(value != 0, autostart_exe());
}

void MainWindow::set_tile_top(int value) {
    if (!ready()) return;
    write_setting_item(key::tile_top, std::int64_t{value});
    tile->queue->post(value == 1 ? "set_window_top" : "cancel_window_top");
}

void MainWindow::set_task_radius(int value) {
    if (!ready()) return;
    write_setting_item(key::task_radius, std::int64_t{value});
    tile->queue->post(value == 0 ? "set_task_right_angle" : "set_task_round_angle");
}

void MainWindow::set_reopen_to_backend(int value) {
    // Takes effect at the next start.
    if (!mysetting_dict) return;
    write_setting_item(key::reopen_to_backend, std::int64_t{value});
}

void MainWindow::set_tile_transparent(int value) {
    if (!ready()) return;
    write_setting_item(key::tile_transparent, std::int64_t{value});
    tile->modify_transparent(value);
}

void MainWindow::set_tile_auto_margin(int value) {
    if (!ready()) return;
    write_setting_item(key::tile_auto_margin, std::int64_t{value});
    tile->modify_auto_margin(value);
}

void MainWindow::set_auto_margin_length(const QString& text) {
    if (!ready()) return;
    const auto value = typed_margin_length(text);
    other_tab_->set_margin_refused(!value);
    if (!value) {
        throw std::invalid_argument("'" + text.toStdString() + "': " + MarginSpinBox::range_text().toStdString());
    }
    write_setting_item(key::tile_auto_margin_length, std::int64_t{*value});
    tile->modify_offset(*value);
}
