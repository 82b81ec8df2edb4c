// The controller's side of the tabs: what their signals do. Each handler
// writes its setting first and then makes the tile follow (the redraw reads
// its values from the store); a failed write puts the control back.

#include "app/control_tab.h"
#include "app/main_window.h"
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
