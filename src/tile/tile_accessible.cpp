/*
 * Gives assistive tools a view of the tile as a window, a list and its cards. Qt calls the factory
 * with a widget's class name; the canvas's interface then hands out one item per place in the
 * list. Neither list nor items store card data: each question goes back to the canvas's cards(),
 * so answers follow every redraw, and an item whose place no longer exists reports itself invalid.
 * Actions run through the canvas's own selection and activation, the same path the keyboard takes.
 */
#include "tile/tile_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <optional>
#include <vector>

#include "tile/tile.h"
#include "tile/tile_canvas.h"

namespace {

const QString kTileName = QStringLiteral("倒计时");
const QString kListName = QStringLiteral("日程");
// How the cards are used by keys.
const QString kListKeys = QStringLiteral(
    "上下方向键、Home、End 选择卡片；回车或 F2 修改，Delete 删除，菜单键或 Shift+F10 打开菜单，Esc 回到主窗口");

// One card of the canvas, by its place in the list: it reads the card anew on
// every question, so it never holds a stale copy across redraws.
class CardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CardAccessible(TileCanvas* canvas, int index) : canvas_(canvas), index_(index) {}

    bool isValid() const override { return card().has_value(); }
    // A card is a drawn shape with no QObject behind it, which is why the list has to register and
    // look up these items by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(canvas_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const auto c = card();
        if (!c || t != QAccessible::Name) return {};
        return c->name();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const auto c = card();
        if (!c) return {};
        // Rounds outward to whole pixels so the card stays covered: a left edge of 10.4 and a
        // width of 99.2 become 10 and 100.
        const QRect r = c->rect.toAlignedRect();
        return QRect(canvas_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!canvas_) return s;
        s.focusable = true;
        s.selectable = true;
        // With no cards current_card() is -1, which matches no item. One card stays selected while
        // the canvas lacks the focus, but it is focused only when the canvas is.
        const bool current = canvas_->current_card() == index_;
        s.selected = current;
        s.focused = current && canvas_->hasFocus();
        s.invisible = !canvas_->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Press, the default, opens the editor as a double-click does.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    // Must stay in step with TileCanvas::keyPressEvent, where these keys activate the current
    // card.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction()) return {QStringLiteral("Return"), QStringLiteral("F2")};
        return {};
    }
    void doAction(const QString& name) override {
        // set_current_card clamps its index, so without this check an item left at place 5 of a
        // list now 3 long would select the last card instead.
        if (!isValid()) return;
        if (name == setFocusAction()) {
            // Selected before the focus moves, so that the notice queued by focusInEvent names
            // this card and not the previous one.
            canvas_->set_current_card(index_);
            canvas_->setFocus(Qt::OtherFocusReason);
        } else if (name == pressAction()) {
            canvas_->set_current_card(index_);
            canvas_->activate_card(index_);
        }
    }

    int index() const { return index_; }
    const TileCanvas* canvas() const { return canvas_.data(); }

private:
    std::optional<CanvasCard> card() const {
        if (!canvas_) return std::nullopt;
        std::vector<CanvasCard> all = canvas_->cards();
        // Places past the end occur when a redraw leaves fewer cards: after 5 shrink to 3, items 3
        // and 4 are invalid until the list grows again.
        if (index_ < 0 || index_ >= static_cast<int>(all.size())) return std::nullopt;
        return std::move(all[index_]);
    }

    // Becomes null when the canvas is destroyed, so an item still held by then answers as invalid.
    QPointer<TileCanvas> canvas_;
    int index_;
};

// The canvas as a list of its cards.
class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(TileCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::List) {}
    ~CanvasAccessible() override {
        // The items live in Qt's cache under these ids and would stay there after the list is gone
        // unless removed here.
        for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    // A name or description set on the widget itself wins over the defaults.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return kListName;
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) return kListKeys;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return static_cast<int>(canvas()->cards().size()); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // One item per place, made when first asked for and kept (the cache
        // owns it) until the canvas goes.
        while (static_cast<int>(ids_.size()) <= index) {
            // The size before the push is the new item's place, so ids_[i] always belongs to place
            // i. Asking for child 3 first makes items 0 to 3.
            auto* item = new CardAccessible(canvas(), static_cast<int>(ids_.size()));
            ids_.push_back(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(ids_[index]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* card = dynamic_cast<const CardAccessible*>(child);
        // An item of another canvas, or one whose place is gone, is not a child here; a null
        // pointer already failed the cast.
        if (!card || card->canvas() != canvas() || !card->isValid()) return -1;
        return card->index();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // The point comes in screen coordinates, while card rectangles are in the canvas's own.
        const QPointF at = canvas()->mapFromGlobal(QPoint(x, y));
        const std::vector<CanvasCard> all = canvas()->cards();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].rect.contains(at)) return child(static_cast<int>(i));
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        if (!canvas()->hasFocus()) return nullptr;
        const int index = canvas()->current_card();
        return index >= 0 ? child(index) : nullptr;
    }

private:
    TileCanvas* canvas() const { return static_cast<TileCanvas*>(widget()); }
    // Mutable because the const child() fills it on demand. It only grows; items for vanished
    // places are kept for reuse.
    mutable std::vector<QAccessible::Id> ids_;
};

// The tile: a window, named for what it shows (its title stays "TesslyTile").
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(QWidget* tile) : QAccessibleWidget(tile, QAccessible::Window) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return kTileName;
        return QAccessibleWidget::text(t);
    }
};

// The casts rely on the key being the object's class name. Null leaves any other class to Qt's
// remaining factories.
QAccessibleInterface* tile_factory(const QString& key, QObject* object) {
    if (key == QLatin1String("TileCanvas")) return new CanvasAccessible(static_cast<TileCanvas*>(object));
    if (key == QLatin1String("Tile")) return new TileAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

// Each TileCanvas constructor calls this, so the factory is in place before its canvas can be
// asked about.
void install_tile_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(tile_factory);
}
