#include "tile/tile_canvas.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "tile/tile_accessible.h"
#include "window/tooltip_text.h"

namespace {
// The focus mark: amber stands out on the dark cards and the black tile.
const QColor kFocusMark(0xff, 0xc1, 0x07);
}  // namespace

QString CanvasCard::name() const {
    QStringList said = texts;
    if (!whole_name.isEmpty() && !said.isEmpty()) said[0] = whole_name;
    return said.join(QStringLiteral(", "));
}

TileCanvas::TileCanvas(QWidget* parent) : QWidget(parent) {
    // The background has to come from Qt, as paintEvent draws only the items and the focus mark.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    install_tile_accessibility();
}

void TileCanvas::clear() {
    items_.clear();
    double_click_.clear();
    click_.clear();
    items_changed();
}

void TileCanvas::items_changed() {
    update();
    // One notice per redraw, after it: a screen reader then reads the whole
    // list once. Nothing at all while none listens.
    if (change_pending_ || !QAccessible::isActive()) return;
    change_pending_ = true;
    // Runs from the event loop, after the code that refills the list has returned: clear() plus
    // three cards of one shape and three texts make 13 changes but one announcement. With `this`
    // as context, Qt drops the call if the canvas is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before announcing, so that a change made meanwhile can queue a new notice.
            change_pending_ = false;
            announce_cards();
        },
        Qt::QueuedConnection);
}

std::vector<CanvasCard> TileCanvas::cards() const {
    std::vector<CanvasCard> out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const CanvasItem& item = items_[i];
        if (item.kind == CanvasItem::Kind::Shape) {
            // An untagged shape is decoration, not a schedule.
            if (!item.tag.empty()) out.push_back({item.tag, item.path.boundingRect(), {}, i});
            continue;
        }
        if (!out.empty() && item.tag == out.back().tag) {
            if (out.back().texts.isEmpty()) out.back().whole_name = item.whole_text;
            out.back().texts << item.text;
        }
    }
    return out;
}

int TileCanvas::card_of(const std::optional<std::string>& tag) const {
    if (!tag) return -1;
    const std::vector<CanvasCard> all = cards();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].tag == *tag) return static_cast<int>(i);
    return -1;
}

int TileCanvas::current_card() const {
    const std::vector<CanvasCard> all = cards();
    if (all.empty()) return -1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].tag == current_tag_) {
            // Where it is now, for when it is gone.
            current_ = static_cast<int>(i);
            return current_;
        }
    }
    // Its card was redrawn under a new tag (edited) or is gone: the same place.
    return std::clamp(current_, 0, static_cast<int>(all.size()) - 1);
}

void TileCanvas::set_current_card(int index) {
    const std::vector<CanvasCard> all = cards();
    if (all.empty()) return;
    // Clamping makes Up on the first card and Down on the last stay put. Place and tag are set
    // together, since current_card() falls back from one to the other.
    current_ = std::clamp(index, 0, static_cast<int>(all.size()) - 1);
    current_tag_ = all[current_].tag;
    keyboard_mode_ = true;
    update();
    announce_current();
}

void TileCanvas::activate_card(int index) {
    const std::vector<CanvasCard> all = cards();
    // The range check also absorbs the -1 that current_card() gives for an empty list.
    if (index >= 0 && index < static_cast<int>(all.size())) run_double_click(all[index].tag);
}

void TileCanvas::run_double_click(const std::string& tag) {
    const auto it = double_click_.find(tag);
    if (it == double_click_.end()) return;
    // Copied: the handler may redraw, which clears the bindings.
    const auto handler = it->second;
    handler();
}

void TileCanvas::announce_cards() {
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    // Items are known by their place: a place whose card now reads otherwise
    // has a new name, a place beyond the last list is a new item. (Linux
    // clients also need these: they cannot read the reorder notice of Qt 6.4.)
    QStringList names;
    for (const CanvasCard& card : cards()) names << card.name();
    for (int i = 0; i < names.size(); ++i) {
        // If A, B, C were announced and the cards are now A, X, only place 1 gets a name change;
        // the lost third place is covered by the reorder notice above.
        if (i < announced_.size() && announced_[i] == names[i]) continue;
        QAccessibleEvent event(this, i < announced_.size() ? QAccessible::NameChanged : QAccessible::ObjectCreated);
        event.setChild(i);
        QAccessible::updateAccessibility(&event);
    }
    // Replaced as a whole, so a place that vanished counts as newly created when the list grows
    // again.
    announced_ = names;
    announce_current();
}

void TileCanvas::announce_current() {
    // Without the focus check, a redraw in the background would report focus on a card while the
    // user works elsewhere.
    if (!QAccessible::isActive() || !hasFocus()) return;
    const int index = current_card();
    if (index < 0) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

// The order of calls matters: later items are painted over earlier ones and are hit first, and a
// card's shape must come before its texts.
void TileCanvas::add_shape(QPainterPath path, const QColor& fill, const QColor& outline, double outline_width,
                           const std::string& tag) {
    CanvasItem item;
    item.kind = CanvasItem::Kind::Shape;
    item.tag = tag;
    item.path = std::move(path);
    item.fill = fill;
    item.outline = outline;
    item.outline_width = outline_width;
    items_.push_back(std::move(item));
    items_changed();
}

void TileCanvas::add_text(QPointF at, TextAnchor anchor, const QString& text, const QFont& font, const QColor& color,
                          Qt::Alignment justify, const std::string& tag, const QString& whole_text) {
    CanvasItem item;
    item.kind = CanvasItem::Kind::Text;
    item.tag = tag;
    item.text = text;
    item.whole_text = whole_text;
    item.font = font;
    item.color = color;
    item.anchor_point = at;
    item.anchor = anchor;
    item.justify = justify;

    // The box of the whole text, one line per line of text, placed so that the
    // anchor point is its named corner or edge middle.
    const QFontMetricsF fm(font);
    double width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
    const double height = fm.height() * lines.size();
    QPointF top_left;
    switch (anchor) {
        case TextAnchor::NorthWest:
            top_left = at;
            break;
        case TextAnchor::SouthWest:
            top_left = {at.x(), at.y() - height};
            break;
        case TextAnchor::East:
            top_left = {at.x() - width, at.y() - height / 2};
            break;
    }
    item.box = QRectF(top_left, QSizeF(width, height));
    items_.push_back(std::move(item));
    items_changed();
}

void TileCanvas::bind_double_click(const std::string& tag, std::function<void()> handler) {
    double_click_[tag] = std::move(handler);
}

void TileCanvas::bind_click(const std::string& tag, std::function<void()> handler) { click_[tag] = std::move(handler); }

std::optional<std::string> TileCanvas::tag_at(QPointF point) const {
    // Backward, so the topmost item answers. An untagged item on top also counts and gives an
    // empty tag instead of letting the card below answer; nullopt means no item was hit. Shapes
    // are tested by their path, texts by their whole box.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        const bool hit = it->kind == CanvasItem::Kind::Shape ? it->path.contains(point) : it->box.contains(point);
        if (hit) return it->tag;
    }
    return std::nullopt;
}

void paint_items(QPainter& painter, const std::vector<CanvasItem>& items, const QRectF& area) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const CanvasItem& item : items) {
        if (item.kind == CanvasItem::Kind::Shape) {
            // The control points enclose the path and are cheaper to bound than its exact curve.
            // The added pixel makes room for the outer half of an outline up to 2 wide.
            const QRectF bounds = item.path.controlPointRect().adjusted(-1, -1, 1, 1);
            if (!bounds.intersects(area)) continue;
            painter.setPen(QPen(item.outline, item.outline_width));
            painter.setBrush(item.fill);
            painter.drawPath(item.path);
            continue;
        }
        if (!item.box.intersects(area)) continue;
        painter.setFont(item.font);
        painter.setPen(item.color);
        const QFontMetricsF fm(item.font);
        const QStringList lines = item.text.split(QLatin1Char('\n'));
        // drawText takes the baseline, not the top: with top 30, ascent 15 and height 20, two
        // lines are drawn at 45 and 65.
        double baseline = item.box.top() + fm.ascent();
        for (const QString& line : lines) {
            double x = item.box.left();
            if (item.justify & Qt::AlignRight) x = item.box.right() - fm.horizontalAdvance(line);
            painter.drawText(QPointF(x, baseline), line);
            baseline += fm.height();
        }
    }
}

void TileCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paint_items(painter, items_, event->rect());
    if (!hasFocus() || !keyboard_mode_) return;
    const int index = current_card();
    if (index < 0) return;
    painter.setPen(QPen(kFocusMark, 3));
    painter.setBrush(Qt::NoBrush);
    // Drawn after the items so that no card covers it. The shape index fits items_ because cards()
    // was derived from the same list just now.
    painter.drawPath(items_[cards()[index].shape].path);
}

void TileCanvas::keyPressEvent(QKeyEvent* event) {
    const int index = current_card();
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            set_current_card(index + (event->key() == Qt::Key_Up ? -1 : 1));
            return;
        case Qt::Key_Home:
            set_current_card(0);
            return;
        case Qt::Key_End:
            set_current_card(static_cast<int>(cards().size()) - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            keyboard_mode_ = true;
            activate_card(index);
            return;
        case Qt::Key_Delete:
            keyboard_mode_ = true;
            if (index >= 0 && on_delete && !cards()[index].is_more_line()) on_delete(cards()[index].tag);
            return;
        case Qt::Key_Menu:
            menu_by_keyboard();
            return;
        case Qt::Key_F10:
            if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
                menu_by_keyboard();
                return;
            }
            QWidget::keyPressEvent(event);
            return;
        case Qt::Key_Escape:
            if (on_escape) on_escape();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TileCanvas::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        keyboard_mode_ = true;
    QWidget::focusInEvent(event);
    update();
    // After Qt's own notice that the list has the focus, which follows this
    // event: the card is what a screen reader says last, so it is heard.
    QMetaObject::invokeMethod(this, &TileCanvas::announce_current, Qt::QueuedConnection);
}

void TileCanvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TileCanvas::mousePressEvent(QMouseEvent* event) {
    if (keyboard_mode_) {
        keyboard_mode_ = false;
        update();
    }
    if (event->button() != Qt::LeftButton) return;
    press_at_ = event->globalPosition().toPoint();
    press_tag_ = tag_at(event->position());
    if (on_press) on_press(event->globalPosition().toPoint());
}

void TileCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Motion events carry no single causing button, so the held buttons are tested instead.
    if ((event->buttons() & Qt::LeftButton) && on_move) on_move(event->globalPosition().toPoint());
}

void TileCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<std::string> pressed = std::exchange(press_tag_, std::nullopt);
    if (on_release) on_release(event->globalPosition().toPoint());
    // A click, not the end of a drag: released where it was pressed on the
    // screen (in a drag the tile follows the pointer, so on the canvas it
    // hardly moves).
    const bool moved =
        (event->globalPosition().toPoint() - press_at_).manhattanLength() >= QApplication::startDragDistance();
    if (!pressed || moved || tag_at(event->position()) != pressed) return;
    const auto it = click_.find(*pressed);
    if (it == click_.end()) return;
    const auto handler = it->second;
    handler();
}

void TileCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The second press of a double-click is a press as well (its release ends
    // no click: the first one was the click).
    if (on_press) on_press(event->globalPosition().toPoint());
    // Hit-testing needs canvas coordinates, unlike the callbacks. The tag is a copy, so it
    // survives a handler that clears the items.
    if (const auto tag = tag_at(event->position())) run_double_click(*tag);
}

void TileCanvas::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() != QContextMenuEvent::Mouse) {
        menu_by_keyboard();
        return;
    }
    if (on_menu) on_menu(event->globalPos(), card_of(tag_at(event->pos())));
}

void TileCanvas::menu_by_keyboard() {
    if (!on_menu) return;
    keyboard_mode_ = true;
    update();
    // The keys reached the canvas: their card is the current one.
    const int index = current_card();
    // Under the card, leaving it in sight, or at the tile's corner.
    QPoint at(width() / 4, 0);
    if (index >= 0) {
        const QRectF r = cards()[index].rect;
        at = QPoint(static_cast<int>(r.left() + r.width() / 4), static_cast<int>(r.bottom()));
    }
    on_menu(mapToGlobal(at), index);
}

bool TileCanvas::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // Only a card whose name is cut has more to tell.
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = card_of(tag_at(help->pos()));
    const std::vector<CanvasCard> all = cards();
    if (index < 0 || all[index].whole_name.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const CanvasCard& card = all[index];
    QToolTip::showText(help->globalPos(), tooltip_text(card.whole_name, QToolTip::font()), this,
                       card.rect.toAlignedRect());
    return true;
}
