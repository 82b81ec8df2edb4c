#pragma once
// The tray menu's options numbered with command ids, and the action table that
// maps each command id to what it runs. Plain data: no window is needed to
// compute them, and both backends build their menus from the same numbering.

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

class SysTrayIcon;

struct QuitAction {};

struct MenuOption {
    std::string text;
    std::string icon;  // path of an icon file for the item, or empty
    std::variant<std::function<void(SysTrayIcon&)>, QuitAction, std::vector<MenuOption>> action;
};

// What a command id runs: an operation on the icon, or the quit entry.
using MenuAction = std::variant<std::function<void(SysTrayIcon&)>, QuitAction>;

// An option with its command id. A sub-menu item has an id too, but no entry in
// the action table; its children are numbered before it.
struct NumberedOption {
    std::string text;
    std::string icon;
    int id = 0;
    bool submenu = false;
    std::vector<NumberedOption> children;
};

struct NumberedMenu {
    std::vector<NumberedOption> options;
    std::map<int, MenuAction> menu_actions_by_id;
};

inline constexpr int FIRST_ID = 5320;

// Numbers the options in their given order from first_id, children before their
// sub-menu item: A, B{B1, B2}, C gives A 5320, B1 5321, B2 5322, B 5323, C 5324.
NumberedMenu _add_ids_to_menu_options(const std::vector<MenuOption>& options, int first_id = FIRST_ID);
