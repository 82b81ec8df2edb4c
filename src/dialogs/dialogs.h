#pragma once
// Opening the program's dialogs. Each call builds and shows one modeless,
// self-deleting window and returns at once.

#include <QString>
#include <functional>
#include <string>

#include "common/log_fwd.h"
#include "window/custom_window.h"

class Tile;

// The task editor in create mode ("新建日程").
void open_new_task_window(Tile* tile, const WindowOptions& options);

// The confirmations: delete every schedule; restore defaults and end.
void open_ask_del_window(Tile* tile, const WindowOptions& options);
void open_ask_reset_window(CustomWindow* controller, std::function<void()> reset, std::function<void()> exit,
                           const WindowOptions& options);

// "全部日程" on the tile's schedules; brought to the front when it is open.
void open_all_tasks_window(Tile* tile);
// The offer to repair a damaged store file from its copy of copy_time;
// answer hears whether the user accepted.
void open_ask_restore_window(const std::string& file, const std::string& copy_time, std::function<void(bool)> answer);

// The help viewer on a Markdown file.
void open_help_window(const QString& path, const WindowOptions& options);

// The update check against the build's update server.
void open_update_window(CustomWindow* controller, const std::string& version, const std::string& data_dir,
                        Logger logger, const WindowOptions& options);

// Makes a double-click on a card of the tile open the editor on its record
// (title "修改日程", height 180, the tile as previous window), and Delete on a
// card ask before deleting it ("删除日程").
void connect_task_dialogs(Tile* tile);
