// The tile for a screen reader and for the keyboard: its accessibility tree
// (a list of the cards as drawn, each named by its texts, with its rectangle
// and a default action that opens its editor), the keys on the cards
// (Up/Down/Home/End move, Return/Enter/F2 edit, Delete asks first, Esc leaves),
// its menu (right button, Menu key, Shift+F10), cut names told whole, and the
// line of the schedules left out, which opens the list of all of them.
#include <QAccessible>
#include <QAction>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <vector>

#include "dialogs/all_tasks_model.h"
#include "dialogs/all_tasks_window.h"
#include "dialogs/ask_window.h"
#include "dialogs/dialogs.h"
#include "dialogs/new_task_window.h"
#include "dialogs/tile_fixture.h"
#include "dialogs/wait.h"

namespace {

class TileAccess : public TileFixture {
protected:
    void SetUp() override {
        TileFixture::SetUp();
        // Stored out of date order: the cards are drawn nearest first.
        store("丙", "2022-06-12", "ccccc");
        store("甲", "2022-06-10", "aaaaa");
        store("乙", "2022-06-11", "bbbbb");
        make_tile();
    }

    void key(Qt::Key k) { QTest::keyClick(tile->canvas, k); }
    int amber_pixels() {
        const QImage image = tile->canvas->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == QColor(0xff, 0xc1, 0x07);
        return n;
    }
};

TEST_F(TileAccess, TheTileIsAWindowWithAListOfItsCards) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(tile.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("倒计时"));

    // The list is in the window's tree.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tile->canvas);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* up = list;
    while (up && up != window) up = up->parent();
    EXPECT_EQ(up, window);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("日程"));
    // It tells how the cards are moved between and acted on.
    for (const char* k : {"上下方向键", "Home", "End", "回车", "F2", "Delete", "Shift+F10", "Esc"})
        EXPECT_TRUE(list->text(QAccessible::Description).contains(QString::fromUtf8(k))) << k;

    // Counted at 09:30 on 7 June, normal mode: the day shown is the count + 1.
    const struct {
        const char* name;
        const char* record;
    } want[] = {{"甲, 2022-06-10, 3天", "甲"}, {"乙, 2022-06-11, 4天", "乙"}, {"丙, 2022-06-12, 5天", "丙"}};
    ASSERT_EQ(list->childCount(), 3);
    const QRect canvas = list->rect();
    int last_top = canvas.top() - 1;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].name);
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(want[i].name));
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
        EXPECT_EQ(list->child(i), item);  // the same item when asked again
        const QRect r = item->rect();
        EXPECT_TRUE(canvas.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_GE(r.height(), 60);
        EXPECT_GT(r.top(), last_top);  // top to bottom, as drawn
        last_top = r.bottom();
        EXPECT_EQ(list->childAt(r.center().x(), r.center().y()), item);

        // The default (first) action opens the editor on that card's schedule.
        QAccessibleActionInterface* actions = item->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_FALSE(actions->actionNames().isEmpty());
        EXPECT_EQ(actions->actionNames().first(), QAccessibleActionInterface::pressAction());
        actions->doAction(actions->actionNames().first());
        EXPECT_EQ(editor_name(), want[i].record);
    }
    EXPECT_EQ(list->child(3), nullptr);

    // A redraw with fewer cards: the list follows, a stale item is invalid.
    QAccessibleInterface* third = list->child(2);
    db->remove("丙");
    tile->tasks->refresh_tasks();
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_FALSE(third->isValid());
}

TEST_F(TileAccess, KeysMoveBetweenCardsAndOpenTheEditor) {
    tile->focus_cards();
    ASSERT_TRUE(wait_until([&] { return tile->canvas->hasFocus(); }));
    EXPECT_EQ(tile->canvas->current_card(), 0);

    const struct {
        Qt::Key key;
        int current;
    } moves[] = {{Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                 {Qt::Key_Up, 1}, {Qt::Key_Home, 0}, {Qt::Key_End, 2},  {Qt::Key_Up, 1}};
    for (const auto& m : moves) {
        key(m.key);
        EXPECT_EQ(tile->canvas->current_card(), m.current) << QTest::toString(QKeySequence(m.key));
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tile->canvas);
    EXPECT_EQ(list->focusChild(), list->child(1));
    EXPECT_TRUE(list->child(1)->state().focused);
    EXPECT_FALSE(list->child(0)->state().focused);
    // The current card is the one selected, no other.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->child(i)->state().selected, i == 1) << "card " << i;

    // Each of the editing keys opens the editor on the current card, the way
    // a double-click on it does.
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        key(k);
        EXPECT_EQ(editor_name(), "乙") << QTest::toString(QKeySequence(k));
    }

    // The focus mark is drawn while the cards have the keyboard focus only.
    tile->focus_cards();
    ASSERT_TRUE(wait_until([&] { return tile->canvas->hasFocus(); }));
    EXPECT_GT(amber_pixels(), 100);
    key(Qt::Key_Escape);  // no main window here: the cards just let go
    EXPECT_FALSE(tile->canvas->hasFocus());
    EXPECT_EQ(amber_pixels(), 0);
}

// The keys stay on their schedule when a card is drawn above it, and on its
// place when it is gone.
TEST_F(TileAccess, TheCurrentCardFollowsItsScheduleAcrossRedraws) {
    tile->focus_cards();
    ASSERT_TRUE(wait_until([&] { return tile->canvas->hasFocus(); }));
    key(Qt::Key_Down);
    ASSERT_EQ(tile->canvas->cards().at(1).tag, "bbbbb");
    // Nearer than every other (counted on 7 June).
    db->set("丁", TaskRecord{"丁", "2022-06-08", "0", kCardColor, "ddddd", kTextColor}.to_value());
    tile->tasks->refresh_tasks();
    ASSERT_EQ(drawn_names(), (std::vector<std::string>{"丁", "甲", "乙", "丙"}));
    EXPECT_EQ(tile->canvas->current_card(), 2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tile->canvas);
    EXPECT_EQ(list->focusChild(), list->child(2));
    db->remove("乙");
    tile->tasks->refresh_tasks();
    EXPECT_EQ(tile->canvas->current_card(), 2) << "its place";
    EXPECT_EQ(tile->canvas->cards().at(2).tag, "ccccc");
}

// The focus mark is for the keys: a click on a card takes it away, and the
// keys bring it back.
TEST_F(TileAccess, AClickTakesTheFocusMarkAway) {
    tile->focus_cards();
    ASSERT_TRUE(wait_until([&] { return tile->canvas->hasFocus(); }));
    ASSERT_GT(amber_pixels(), 100);
    QTest::mouseClick(tile->canvas, Qt::LeftButton, {}, tile->canvas->cards().at(1).rect.center().toPoint());
    ASSERT_TRUE(tile->canvas->hasFocus());
    EXPECT_EQ(amber_pixels(), 0);
    key(Qt::Key_Down);
    EXPECT_GT(amber_pixels(), 100);
}

TEST_F(TileAccess, DeleteAsksWithTheFocusOnCancel) {
    tile->focus_cards();
    key(Qt::Key_Down);
    key(Qt::Key_Delete);
    auto asks = windows<AskDelOneWindow>();
    ASSERT_EQ(asks.size(), 1u);
    QPointer<AskDelOneWindow> ask = asks[0];
    EXPECT_EQ(ask->label->text(), QStringLiteral("是否要删除日程“乙”?"));
    EXPECT_EQ(ask->focusWidget(), ask->cancel_button);
    // A key on the focused "取消" keeps the schedule.
    QTest::keyClick(ask->cancel_button, Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return ask.isNull(); }));
    EXPECT_EQ(keys().size(), 3u);

    // "确认" deletes that one and redraws; the keys go on with its neighbour.
    key(Qt::Key_Delete);
    asks = windows<AskDelOneWindow>();
    ASSERT_EQ(asks.size(), 1u);
    ask = asks[0];
    QTest::keyClick(ask->ok_button, Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return ask.isNull(); }));
    std::vector<std::string> left = keys();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"丙", "甲"}));
    EXPECT_EQ(drawn_names(), (std::vector<std::string>{"甲", "丙"}));
    EXPECT_EQ(tile->canvas->current_card(), 1);
}

// The items of the tile's menu, in order, with whether each can be chosen.
std::vector<std::pair<std::string, bool>> menu_items(QMenu* menu) {
    std::vector<std::pair<std::string, bool>> out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out.emplace_back(a->text().toStdString(), a->isEnabled());
    return out;
}

QAction* menu_item(QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text)) return a;
    return nullptr;
}

TEST_F(TileAccess, TheMenuOpensByMouseAndKeysForTheCardUnderThePointerOrWithTheFocus) {
    int new_tasks = 0, all_tasks = 0, homes = 0, quits = 0;
    QObject::connect(tile, &Tile::new_task_requested, [&] { ++new_tasks; });
    QObject::connect(tile, &Tile::all_tasks_requested, [&] { ++all_tasks; });
    QObject::connect(tile, &Tile::home_requested, [&] { ++homes; });
    QObject::connect(tile, &Tile::quit_requested, [&] { ++quits; });
    const auto card_centre = [&](int i) { return tile->canvas->cards()[i].rect.center().toPoint(); };
    // Through the tile's platform window, which turns a right click into a
    // request for the menu.
    const auto right_click = [&](QPoint on_canvas) {
        QTest::mouseClick(tile->windowHandle(), Qt::RightButton, {}, tile->canvas->mapTo(tile.data(), on_canvas));
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* card;  // the schedule 修改 and 删除 act on; null: none, both disabled
    };
    const Case cases[] = {
        {"right button on the third card", [&] { right_click(card_centre(2)); }, "丙"},
        {"right button between the cards",
         [&] {
             right_click({4, 40});
         },
         nullptr},
        {"Menu key on the second card",
         [&] {
             tile->focus_cards();
             key(Qt::Key_Down);
             key(Qt::Key_Menu);
         },
         "乙"},
        {"Shift+F10 on the first card",
         [&] {
             tile->focus_cards();
             QTest::keyClick(tile->canvas, Qt::Key_F10, Qt::ShiftModifier);
         },
         "甲"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* choice : {"修改", "删除"}) {
            SCOPED_TRACE(choice);
            c.open();
            ASSERT_TRUE(wait_until([&] { return tile->menu && tile->menu->isVisible(); }, 5000));
            const bool on_card = c.card != nullptr;
            EXPECT_EQ(menu_items(tile->menu), (std::vector<std::pair<std::string, bool>>{{"新建日程", true},
                                                                                         {"修改", on_card},
                                                                                         {"删除", on_card},
                                                                                         {"全部日程", true},
                                                                                         {"主页", true},
                                                                                         {"退出", true}}));
            // A screen reader finds a named menu of named items.
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(tile->menu.data());
            EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
            EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("磁贴菜单"));
            ASSERT_EQ(menu->childCount(), 8);  // two separators
            EXPECT_EQ(menu->child(1)->text(QAccessible::Name), QStringLiteral("修改"));
            EXPECT_EQ(menu->child(1)->state().disabled, !on_card);
            if (!on_card) {
                tile->menu->close();
                ASSERT_TRUE(wait_until([&] { return !tile->menu; }));
                break;
            }
            menu_item(tile->menu, choice)->trigger();
            tile->menu->close();
            ASSERT_TRUE(wait_until([&] { return !tile->menu; }));
            if (std::string(choice) == "修改") {
                EXPECT_EQ(editor_name(), c.card);
            } else {
                const auto asks = windows<AskDelOneWindow>();
                ASSERT_EQ(asks.size(), 1u);
                EXPECT_EQ(asks[0]->label->text(), QStringLiteral("是否要删除日程“%1”?").arg(QString::fromUtf8(c.card)));
                EXPECT_EQ(asks[0]->focusWidget(), asks[0]->cancel_button);
                delete asks[0];
            }
        }
    }
    EXPECT_EQ(keys().size(), 3u);

    // The other items ask the windows above the tile, once each.
    for (const char* item : {"新建日程", "全部日程", "主页", "退出"}) {
        tile->open_menu(tile->mapToGlobal(QPoint(5, 5)), -1);
        ASSERT_TRUE(tile->menu);
        menu_item(tile->menu, item)->trigger();
        tile->menu->close();
        ASSERT_TRUE(wait_until([&] { return !tile->menu; }));
    }
    EXPECT_EQ(std::vector<int>({new_tasks, all_tasks, homes, quits}), std::vector<int>({1, 1, 1, 1}));
}

TEST_F(TileAccess, ACutNameIsToldWholeInItsTooltipAndToTheScreenReader) {
    const std::string latin(300, 'W');
    const std::string cjk = "期末考试复习计划第二阶段：高等数学、线性代数、概率论与数理统计";
    const std::string huge(100'000, 'x');
    store(latin, "2022-06-08", "ddddd");
    store(cjk, "2022-06-09", "eeeee");
    store("tab\there\nand there", "2022-06-13", "fffff");
    store(huge, "2022-06-14", "ggggg");
    tile->tasks->refresh_tasks();
    struct Case {
        const char* what;
        std::string tag;
        QString whole;  // empty: drawn whole, no tooltip
    };
    const Case cases[] = {
        {"latin without spaces", "ddddd", QString::fromStdString(latin)},
        {"Chinese", "eeeee", QString::fromStdString(cjk)},
        {"short", "aaaaa", {}},
        {"controls, drawn as spaces", "fffff", {}},
        // Past what a card ever draws, the first 1,000 characters.
        {"100,000 characters", "ggggg", QString(1000, QLatin1Char('x'))},
    };
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tile->canvas);
    const std::vector<CanvasCard> cards = tile->canvas->cards();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto card = std::find_if(cards.begin(), cards.end(), [&](const CanvasCard& k) { return k.tag == c.tag; });
        ASSERT_NE(card, cards.end());
        const int index = static_cast<int>(card - cards.begin());
        const QString drawn = card->texts.at(0);
        const QString said = list->child(index)->text(QAccessible::Name);
        EXPECT_TRUE(said.endsWith(card->texts.at(1) + QStringLiteral(", ") + card->texts.at(2))) << said.toStdString();

        // Hovering the card: the tooltip holds the whole name in lines that
        // fit a screen, or there is none.
        QToolTip::hideText();
        ASSERT_TRUE(wait_until([] { return !QToolTip::isVisible(); }, 5000));
        const QPoint at = card->rect.center().toPoint();
        QHelpEvent hover(QEvent::ToolTip, at, tile->canvas->mapToGlobal(at));
        QApplication::sendEvent(tile->canvas, &hover);
        if (c.whole.isEmpty()) {
            EXPECT_FALSE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
            EXPECT_TRUE(said.startsWith(drawn + QStringLiteral(", "))) << said.toStdString();
            EXPECT_FALSE(QToolTip::isVisible());
            continue;
        }
        EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << "drawn cut: " << drawn.toStdString();
        EXPECT_TRUE(said.startsWith(c.whole + QStringLiteral(", "))) << said.left(80).toStdString();
        ASSERT_TRUE(QToolTip::isVisible());
        const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.join(QString()), c.whole);
        const QFontMetrics fm(QToolTip::font());
        for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), 420) << line.toStdString();
    }
    // The control characters were drawn as spaces, on one line.
    const auto controls =
        std::find_if(cards.begin(), cards.end(), [](const CanvasCard& k) { return k.tag == "fffff"; });
    EXPECT_EQ(controls->texts.at(0), QStringLiteral("tab here and there"));
    QToolTip::hideText();
}

TEST_F(TileAccess, TheLineOfTheSchedulesLeftOutOpensTheListOfAllOfThem) {
    for (int i = 0; i < 30; ++i) store("s" + std::to_string(100 + i), "2022-07-01", "m" + std::to_string(100 + i));
    tile->tasks->refresh_tasks();
    QObject::connect(tile, &Tile::all_tasks_requested, tile, [this] { open_all_tasks_window(tile); });
    const std::vector<CanvasCard> cards = tile->canvas->cards();
    ASSERT_GE(cards.size(), 2u);
    const CanvasCard& more = cards.back();
    ASSERT_TRUE(more.is_more_line());
    const int shown = static_cast<int>(cards.size()) - 1;
    const QString text = QStringLiteral("还有 %1 个日程").arg(33 - shown);
    EXPECT_EQ(more.name(), text);
    const auto list_window = [] {
        const auto open = windows<AllTasksWindow>();
        return open.size() == 1 ? open[0] : nullptr;
    };
    const auto close_list = [&] {
        QPointer<AllTasksWindow> w = list_window();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->model->rowCount(), 33);
        w->close();
        ASSERT_TRUE(wait_until([&] { return w.isNull(); }));
    };
    const QPoint at = more.rect.center().toPoint();

    // End reaches it; Delete there asks nothing; Return opens the list.
    tile->focus_cards();
    key(Qt::Key_End);
    EXPECT_EQ(tile->canvas->current_card(), shown);
    key(Qt::Key_Delete);
    EXPECT_TRUE(windows<AskDelOneWindow>().empty());
    key(Qt::Key_Return);
    close_list();

    // A click opens it; a drag that starts on it only moves the tile.
    QTest::mouseClick(tile->canvas, Qt::LeftButton, {}, at);
    close_list();
    QTest::mousePress(tile->canvas, Qt::LeftButton, {}, at);
    QTest::mouseMove(tile->canvas, at + QPoint(0, -30));
    QTest::mouseRelease(tile->canvas, Qt::LeftButton, {}, at + QPoint(0, -30));
    EXPECT_EQ(list_window(), nullptr);

    // To a screen reader: the last item of the list, whose action opens it.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(tile->canvas)->child(shown);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name), text);
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    close_list();

    // Its menu offers no 修改 or 删除: it is no schedule.
    tile->open_menu(tile->mapToGlobal(at), shown);
    ASSERT_TRUE(tile->menu);
    EXPECT_FALSE(menu_item(tile->menu, "修改")->isEnabled());
    EXPECT_FALSE(menu_item(tile->menu, "删除")->isEnabled());
    tile->menu->close();
}

}  // namespace
