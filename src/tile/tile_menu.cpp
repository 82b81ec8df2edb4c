// The tile's own menu: what the main window, the tray and the keys on a card
// do, within reach of the tile. "修改" and "删除" take the same ways as a
// double-click and Delete on the card.

#include <QAction>
#include <QMenu>

#include "common/report_failure.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

void Tile::open_menu(QPoint global, int card) {
    if (menu) return;
    const std::vector<CanvasCard> all = canvas->cards();
    std::string tag;
    if (card >= 0 && card < static_cast<int>(all.size()) && !all[card].is_more_line()) tag = all[card].tag;

    menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("磁贴菜单"));
    menu->addAction(QStringLiteral("新建日程"), this, [this] { emit new_task_requested(); });
    // Found again by its tag when chosen: a redraw may have moved it.
    QAction* edit = menu->addAction(QStringLiteral("修改"), this, [this, tag] {
        const std::vector<CanvasCard> now = canvas->cards();
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i].tag == tag) return canvas->activate_card(static_cast<int>(i));
    });
    QAction* del = menu->addAction(QStringLiteral("删除"), this, [this, tag] {
        if (canvas->on_delete) canvas->on_delete(tag);
    });
    edit->setEnabled(!tag.empty());
    del->setEnabled(!tag.empty());
    menu->addSeparator();
    menu->addAction(QStringLiteral("全部日程"), this, [this] { emit all_tasks_requested(); });
    menu->addAction(QStringLiteral("主页"), this, [this] { emit home_requested(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("退出"), this, [this] { emit quit_requested(); });
    menu->popup(global);
}
