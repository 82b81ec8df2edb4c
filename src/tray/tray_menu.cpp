/*
 * Walks the menu tree depth first with one counter shared by all levels, which keeps the ids
 * unique, and builds the numbered tree and the flat table of actions in the same pass.
 */
#include "tray/tray_menu.h"

namespace {

std::vector<NumberedOption> number(const std::vector<MenuOption>& options, int& counter,
                                   std::map<int, MenuAction>& actions) {
    std::vector<NumberedOption> numbered;
    numbered.reserve(options.size());
    for (const MenuOption& option : options) {
        NumberedOption n{option.text, option.icon, 0, false, {}};
        if (const auto* children = std::get_if<std::vector<MenuOption>>(&option.action)) {
            n.children = number(*children, counter, actions);
            n.submenu = true;
        } else if (const auto* quit = std::get_if<QuitAction>(&option.action)) {
            actions.emplace(counter, *quit);
        } else {
            actions.emplace(counter, std::get<std::function<void(SysTrayIcon&)>>(option.action));
        }
        // Read after the recursion has moved the counter: entered at 5321 with two plain children,
        // a sub-menu gets 5323. An empty one still uses up an id.
        n.id = counter;
        ++counter;
        numbered.push_back(std::move(n));
    }
    return numbered;
}

}  // namespace

NumberedMenu _add_ids_to_menu_options(const std::vector<MenuOption>& options, int first_id) {
    NumberedMenu menu;
    int counter = first_id;
    menu.options = number(options, counter, menu.menu_actions_by_id);
    return menu;
}
