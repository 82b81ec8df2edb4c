// Placeholder bodies until the dialogs land: every call does nothing.
#include "dialogs/dialogs.h"

void open_new_task_window(Tile*, const WindowOptions&) {}
void open_edit_task_window(Tile*, const WindowOptions&, const TaskRecord&) {}
void open_ask_del_window(Tile*, const WindowOptions&) {}
void open_ask_reset_window(CustomWindow*, std::function<void()>, std::function<void()>, const WindowOptions&) {}
void open_help_window(const QString&, const WindowOptions&) {}
void open_update_window(CustomWindow*, const std::string&, const std::string&, Logger, const WindowOptions&) {}
void install_task_editor_opener() {}
