#include "tile/tile_canvas.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

TileCanvas::TileCanvas(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TileCanvas::clear() {
    items_.clear();
    double_click_.clear();
    update();
}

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
    update();
}

void TileCanvas::add_text(QPointF at, TextAnchor anchor, const QString& text, const QFont& font, const QColor& color,
                          Qt::Alignment justify, const std::string& tag) {
    CanvasItem item;
    item.kind = CanvasItem::Kind::Text;
    item.tag = tag;
    item.text = text;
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
    update();
}

void TileCanvas::bind_double_click(const std::string& tag, std::function<void()> handler) {
    double_click_[tag] = std::move(handler);
}

std::optional<std::string> TileCanvas::tag_at(QPointF point) const {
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
}

void TileCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_press) on_press(event->globalPosition().toPoint());
}

void TileCanvas::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && on_move) on_move(event->globalPosition().toPoint());
}

void TileCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_release) on_release(event->globalPosition().toPoint());
}

void TileCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The second press of a double-click is a press as well.
    if (on_press) on_press(event->globalPosition().toPoint());
    if (const auto tag = tag_at(event->position())) {
        const auto it = double_click_.find(*tag);
        if (it != double_click_.end()) {
            // Copied: the handler may redraw, which clears the bindings.
            const auto handler = it->second;
            handler();
        }
    }
}
