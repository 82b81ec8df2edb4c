#pragma once
// The tile's drawing surface: a list of drawn items (card shapes and anchored
// texts, each carrying a tag) painted in order, later items on top; per-tag
// double-click bindings hit-tested to the topmost item under the pointer; the
// press, motion and release of the left button handed to the tile; the cards
// by keyboard (Up/Down, Return or F2 to edit, Delete, Esc); the tile's menu
// (right button, Menu key, Shift+F10); and a cut name's whole text in a
// tooltip.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class TextAnchor { NorthWest, SouthWest, East };

// The tag of the line telling how many schedules the tile leaves out: it is
// reached like a card, but stands for no schedule (a stored tag is five
// letters or digits).
inline constexpr char kMoreTag[] = "\u2026";

struct CanvasItem {
    enum class Kind { Shape, Text };
    Kind kind = Kind::Shape;
    std::string tag;
    // Shape
    QPainterPath path;
    QColor fill;
    QColor outline;
    double outline_width = 1;
    // Text
    QString text;
    QFont font;
    QColor color;
    QPointF anchor_point;
    TextAnchor anchor = TextAnchor::NorthWest;
    Qt::Alignment justify = Qt::AlignLeft;
    QRectF box;          // the text's box, placed by its anchor
    QString whole_text;  // a text drawn cut: all of it (empty when drawn whole)
};

// One card as drawn: a shape and the texts after it that carry its tag.
struct CanvasCard {
    std::string tag;
    QRectF rect;            // the shape's bounds, canvas coordinates
    QStringList texts;      // name, date, count: in drawing order
    std::size_t shape = 0;  // the shape's index among the items
    QString whole_name;     // the name when it is drawn cut, else empty
    // What a screen reader says: "期末考试, 2027-01-15, 30天", with the whole
    // name where the card cuts it.
    QString name() const;
    // The line of the schedules left out, not a schedule.
    bool is_more_line() const { return tag == kMoreTag; }
};

class TileCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TileCanvas(QWidget* parent = nullptr);

    void clear();
    void add_shape(QPainterPath path, const QColor& fill, const QColor& outline, double outline_width,
                   const std::string& tag);
    // whole_text: what a text cut to fit stands for (the tooltip, the screen
    // reader's name).
    void add_text(QPointF at, TextAnchor anchor, const QString& text, const QFont& font, const QColor& color,
                  Qt::Alignment justify, const std::string& tag, const QString& whole_text = {});
    // A later binding of the same tag replaces the earlier one.
    void bind_double_click(const std::string& tag, std::function<void()> handler);
    // A click (press and release without a drag, on the same tag).
    void bind_click(const std::string& tag, std::function<void()> handler);

    const std::vector<CanvasItem>& items() const { return items_; }
    // The tag of the topmost item under a point of the canvas.
    std::optional<std::string> tag_at(QPointF point) const;

    // The cards in drawing order, derived from the items.
    std::vector<CanvasCard> cards() const;
    // The card the keys act on: -1 when there is none. Kept by tag across
    // redraws, else by place.
    int current_card() const;
    void set_current_card(int index);
    // What a double-click on the card does (its editor).
    void activate_card(int index);

    // Left-button press, motion with it held, and release, in screen coordinates.
    std::function<void(QPoint)> on_press;
    std::function<void(QPoint)> on_move;
    std::function<void(QPoint)> on_release;
    // Delete on the current card (its tag), and Esc.
    std::function<void(const std::string&)> on_delete;
    std::function<void()> on_escape;
    // The menu asked for at a screen point, for a card (-1: none): the one
    // under the pointer, or with the keys the current one.
    std::function<void(QPoint, int)> on_menu;

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The items changed: tells a listening screen reader, once per redraw.
    void items_changed();
    // The cards after a redraw, then the current card (screen reader).
    void announce_cards();
    void announce_current();
    void run_double_click(const std::string& tag);
    // The index of the card drawn with the tag, -1 when none is.
    int card_of(const std::optional<std::string>& tag) const;
    // The menu for the current card, below it (Menu key, Shift+F10).
    void menu_by_keyboard();

    std::vector<CanvasItem> items_;
    mutable int current_ = 0;  // the current card's place when last found
    std::string current_tag_;
    bool change_pending_ = false;
    QStringList announced_;  // the names last told, while a screen reader listens
    // The focus mark shows once the keys are in use, not after a click.
    bool keyboard_mode_ = false;
    std::map<std::string, std::function<void()>> double_click_;
    std::map<std::string, std::function<void()>> click_;
    // Where on the screen the left button went down and on which tag, until
    // its release.
    QPoint press_at_;
    std::optional<std::string> press_tag_;
};

// Paints items onto any device (the canvas, or an image).
void paint_items(QPainter& painter, const std::vector<CanvasItem>& items, const QRectF& area);
