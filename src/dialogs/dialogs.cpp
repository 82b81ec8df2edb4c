// The openers the main window and the tile call: each builds one modeless,
// self-deleting dialog, which shows itself, and returns at once.
#include "dialogs/dialogs.h"

#include <QApplication>
#include <QPointer>

#include "dialogs/all_tasks_window.h"
#include "dialogs/ask_window.h"
#include "dialogs/help_window.h"
#include "dialogs/new_task_window.h"
#include "dialogs/update_window.h"
#include "tile/tasks.h"
#include "tile/tile.h"

void open_new_task_window(Tile* tile, const WindowOptions& options) { new NewTaskWindow(tile, options); }

void open_ask_del_window(Tile* tile, const WindowOptions& options) { new AskDelWindow(tile, options); }

void open_ask_reset_window(CustomWindow* controller, std::function<void()> reset, std::function<void()> exit,
                           const WindowOptions& options) {
    new AskResetWindow(controller, std::move(reset), std::move(exit), options);
}

void open_all_tasks_window(Tile* tile) {
    static QPointer<AllTasksWindow> open;
    if (open) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    WindowOptions options;
    options.title = QStringLiteral("全部日程");
    options.width = 560;
    options.height = 460;
    options.pre_window = tile;
    open = new AllTasksWindow(tile, options);
}

void open_help_window(const QString& path, const WindowOptions& options) { new HelpWindow(path, options); }

void open_update_window(CustomWindow* controller, const std::string& version, const std::string& data_dir,
                        Logger logger, const WindowOptions& options) {
    WindowOptions with_owner = options;
    if (!with_owner.pre_window) with_owner.pre_window = controller;
    new UpdateWindow(version, data_dir, std::move(logger), with_owner);
}

namespace {

// A dialog opened from the tile, or from the list of all schedules, gives
// the focus back to where it was opened when it goes, so that a keyboard user
// goes on there (the window manager might pick any other window).
void back_to_tile(QWidget* dialog, Tile* tile) {
    QWidget* active = QApplication::activeWindow();
    QPointer<QWidget> from = qobject_cast<AllTasksWindow*>(active) ? active : nullptr;
    QObject::connect(dialog, &QObject::destroyed, tile, [tile, from] {
        if (from && from->isVisible())
            from->activateWindow();
        else if (tile->isVisible())
            tile->activateWindow();
    });
}

}  // namespace

void connect_task_dialogs(Tile* tile) {
    QObject::connect(tile, &Tile::edit_requested, tile, [tile](const TaskRecord& record) {
        WindowOptions options;
        options.title = QStringLiteral("修改日程");
        options.height = 180;
        options.pre_window = tile;
        back_to_tile(new NewTaskWindow(tile, options, record), tile);
    });
    QObject::connect(tile, &Tile::delete_requested, tile, [tile](const TaskRecord& record) {
        WindowOptions options;
        options.title = QStringLiteral("删除日程");
        options.height = 150;
        options.pre_window = tile;
        back_to_tile(new AskDelOneWindow(tile, record.name, options), tile);
    });
}

void open_ask_restore_window(const std::string& file, const std::string& copy_time, std::function<void(bool)> answer) {
    WindowOptions options;
    options.title = QStringLiteral("修复数据文件");
    options.width = 360;
    options.height = 190;
    new AskRestoreWindow(QStringLiteral("数据文件 %1 已损坏。是否用 %2 的备份恢复它?（损坏的文件会改名保留在原处）")
                             .arg(QString::fromStdString(file), QString::fromStdString(copy_time)),
                         std::move(answer), options);
}
