// What the tile asks of the main window: its menu's items take the ways of
// their namesakes elsewhere ("新建日程" Ctrl+N's, "主页" and "退出" the
// tray's), its last line opens the list of all schedules, and its cards the
// editor and the delete confirmation.

#include "app/main_window.h"
#include "common/report_failure.h"
#include "dialogs/dialogs.h"
#include "tile/tile.h"

void MainWindow::connect_tile() {
    connect(tile_, &Tile::new_task_requested, this,
            [this] { report_failure(logger_, "新建日程", [&] { create_task(); }); });
    connect(tile_, &Tile::all_tasks_requested, this,
            [this] { report_failure(logger_, "全部日程", [&] { all_tasks(); }); });
    connect(tile_, &Tile::home_requested, this, [this] { show_(); });
    connect(tile_, &Tile::quit_requested, this, [this] { exit(); });
    connect_task_dialogs(tile_);
}
