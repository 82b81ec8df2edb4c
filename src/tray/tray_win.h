#pragma once
// The Windows tray: a hidden window that receives the shell's notifications and
// the menu's commands, Shell_NotifyIcon for the icon, TrackPopupMenu for the
// menu, and the message loop, all on the tray thread.

#include <memory>
#include <string>
#include <vector>

#include "tray/tray_backend.h"
#include "tray/tray_menu.h"
#include "tray/win_messages.h"

std::unique_ptr<TrayBackend> make_win_tray_backend();

// The shell call the icon goes through; tests put one of their own in its place
// (a notification area that refuses the icon) and null restores Windows' own.
using ShellNotifyIcon = BOOL(WINAPI*)(DWORD op, PNOTIFYICONDATAW data);
void set_shell_notify_icon(ShellNotifyIcon call);

// Fills menu with the numbered options: walking them from the last to the first
// and inserting each at position 0 lists them in their given order. Item bitmaps
// made on the way are appended to bitmaps; delete them once the menu is gone.
void create_menu(HMENU menu, const std::vector<NumberedOption>& options, const NumberedMenu& numbered,
                 std::vector<HBITMAP>& bitmaps);

// An item bitmap: the icon file at the small-icon size drawn over the menu
// colour; null when the file does not load as an icon.
HBITMAP prep_menu_icon(const std::string& icon_file);
