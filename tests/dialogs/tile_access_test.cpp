// The tile for a screen reader and for the keyboard: its accessibility tree
// (a list of the cards as drawn, each named by its texts, with its rectangle
// and a default action that opens its editor), and the keys on the cards
// (Up/Down/Home/End move, Return/Enter/F2 edit, Delete asks first, Esc leaves).
#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <vector>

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
        install_task_editor_opener();
    }

    template <class W>
    static std::vector<W*> windows() {
        std::vector<W*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<W*>(w); x && x->isVisible()) out.push_back(x);
        return out;
    }
    // The editor that the last action opened, on the named schedule.
    std::string editor_name() {
        const auto editors = windows<NewTaskWindow>();
        if (editors.size() != 1) return "(" + std::to_string(editors.size()) + " editors)";
        const std::string name = editors[0]->value ? editors[0]->value->name : "(create mode)";
        delete editors[0];
        return name;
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

}  // namespace
