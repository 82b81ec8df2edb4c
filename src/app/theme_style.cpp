#include "app/theme_style.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <map>

namespace {

struct Theme {
    bool dark;
    const char* window;     // background of windows and tabs
    const char* base;       // entries, lists, combo pop-ups
    const char* alternate;  // alternate rows, tab bar
    const char* text;
    const char* button;
    const char* accent;  // selection, sliders, outline buttons
    const char* on_accent;
    const char* danger;
    const char* border;
};

// Warm, cool and green light sets; three dark ones with a warm, a blue and an
// ember accent.
const std::map<QString, Theme>& themes() {
    static const std::map<QString, Theme> all = {
        {"blossom",
         {false, "#f8f0f2", "#fffafb", "#f1e3e8", "#3b2e33", "#efdfe4", "#b4497a", "#ffffff", "#c0392b", "#dcc3cc"}},
        {"ember",
         {true, "#2a2320", "#1f1a17", "#332a26", "#eee3d9", "#3b312c", "#e8894a", "#1f1a17", "#e5584f", "#54463f"}},
        {"graphite",
         {true, "#2b2d31", "#1f2124", "#34373c", "#e4e6eb", "#3a3d42", "#5b9bd5", "#111315", "#e06c60", "#4a4e55"}},
        {"meadow",
         {false, "#eef3ec", "#fbfdfa", "#e2ebde", "#2d3a2e", "#e0e9dc", "#3f8f4f", "#ffffff", "#c0392b", "#bfd0b9"}},
        {"midnight",
         {true, "#1b2233", "#131a28", "#222b40", "#dde3f0", "#27314a", "#7aa2f7", "#0f1420", "#f7768e", "#36415c"}},
        {"porcelain",
         {false, "#f3f5f8", "#ffffff", "#e9edf2", "#24292f", "#e8ecf1", "#2f6fdb", "#ffffff", "#cf3b3b", "#c9d1db"}},
        {"sandstone",
         {false, "#f4efe6", "#fffdf9", "#ece4d6", "#3e3a35", "#ebe3d5", "#c0643a", "#ffffff", "#b8433a", "#d4c8b4"}},
    };
    return all;
}

QPalette make_palette(const Theme& t) {
    const QColor window(t.window), base(t.base), text(t.text), button(t.button), accent(t.accent);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(t.alternate));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, t.dark ? text.darker(160) : text.lighter(220));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(t.danger));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, QColor(t.on_accent));
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent.darker(130));
    // Fusion draws frames, grooves and bevels from these.
    p.setColor(QPalette::Light, t.dark ? button.lighter(135) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, t.dark ? button.lighter(115) : button.lighter(104));
    p.setColor(QPalette::Mid, QColor(t.border));
    p.setColor(QPalette::Dark, QColor(t.border).darker(t.dark ? 110 : 125));
    p.setColor(QPalette::Shadow, t.dark ? QColor(Qt::black) : QColor(t.border).darker(160));
    const QColor muted = t.dark ? text.darker(170) : text.lighter(260);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, muted);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(t.border));
    return p;
}

// The colours of the two outline button styles and of group titles in the
// theme in force.
struct OutlineColours {
    QColor accent, on_accent;
    QColor danger, on_danger;
    QColor disabled;
};

OutlineColours make_outline_colours(const Theme& t) {
    return {QColor(t.accent), QColor(t.on_accent), QColor(t.danger), QColor(t.dark ? t.base : "#ffffff"),
            QColor(t.border)};
}

// Fusion, with the outline buttons and the group titles drawn in the theme's
// colours. An application-wide style sheet would do the same, but wraps every
// widget in a sheet style with rule caches of its own, which costs more
// memory than the rest of the interface.
class ThemedFusion : public QProxyStyle {
public:
    ThemedFusion() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void set_colours(const OutlineColours& colours) { colours_ = colours; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button || !is_outline(widget)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        draw_outline_button(*button, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || !box || !(box->subControls & SC_GroupBoxLabel)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The frame and check box as Fusion draws them, then the title alone in
        // the accent colour.
        QStyleOptionGroupBox rest(*box);
        rest.subControls &= ~SC_GroupBoxLabel;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
        QStyleOptionGroupBox title(*box);
        title.subControls = SC_GroupBoxLabel;
        title.palette.setColor(QPalette::WindowText, colours_.accent);
        title.textColor = colours_.accent;
        // Where the title has always stood: 1 px below Fusion's place for it
        // and half a space to the right (it was centred in a box one space
        // wider than the text).
        const QFontMetrics& metrics = box->fontMetrics;
        const int space = metrics.size(Qt::TextShowMnemonic, box->text + QLatin1Char(' ')).width() -
                          metrics.size(Qt::TextShowMnemonic, box->text).width();
        painter->save();
        painter->translate(QPointF(space / 2.0, 1));
        QProxyStyle::drawComplexControl(control, &title, painter, widget);
        painter->restore();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        if (type == CT_PushButton && is_outline(widget)) {
            return contents + QSize(2 * (kBorder + kPadX), 2 * (kBorder + kPadY));
        }
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        if (element == SE_PushButtonContents && is_outline(widget)) {
            return option->rect.adjusted(kBorder + kPadX, kBorder + kPadY, -kBorder - kPadX, -kBorder - kPadY);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

private:
    // A 1 px border and 4/6 px of padding; a focused button trades 1 px of
    // padding for a 2 px border, so its text stays in place.
    static constexpr int kBorder = 1, kPadX = 6, kPadY = 4;
    static constexpr qreal kRadius = 4;

    static bool is_outline(const QWidget* widget) {
        return widget && (widget->property("outline").toBool() || widget->property("danger").toBool());
    }

    void draw_outline_button(const QStyleOptionButton& button, QPainter* painter, const QWidget* widget) const {
        const bool danger = widget->property("danger").toBool();
        const QColor colour = danger ? colours_.danger : colours_.accent;
        const QColor on_colour = danger ? colours_.on_danger : colours_.on_accent;
        const bool enabled = button.state & State_Enabled;
        // A disabled button neither lights up under the pointer nor when pressed.
        const bool pressed = enabled && (button.state & State_Sunken);
        const bool hovered = enabled && (button.state & State_MouseOver);

        QColor border = colour, fill = Qt::transparent, text = colour;
        if (hovered) {
            fill = colour;
            text = on_colour;
        }
        if (pressed) {
            fill = border = colour.darker(118);
            text = on_colour;
        }
        if (!enabled) border = text = colours_.disabled;
        const int width = (button.state & State_HasFocus) ? 2 : 1;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF outer = QRectF(button.rect);
        if (fill.alpha() != 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(outer, kRadius, kRadius);
        }
        const qreal half = width / 2.0;
        painter->setPen(QPen(border, width));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(outer.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
        painter->restore();

        QStyleOptionButton label(button);
        label.rect = subElementRect(SE_PushButtonContents, &button, widget);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            label.palette.setColor(group, QPalette::ButtonText, text);
        }
        QProxyStyle::drawControl(CE_PushButtonLabel, &label, painter, widget);

        // Fusion's own focus frame around the text, shown after keyboard use.
        if (button.state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(button);
            focus.rect = label.rect;
            proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
        }
    }

    OutlineColours colours_;
};

// The application's style, put in place once.
ThemedFusion& themed_style() {
    if (auto* style = dynamic_cast<ThemedFusion*>(QApplication::style())) return *style;
    auto* style = new ThemedFusion;
    QApplication::setStyle(style);
    return *style;
}

}  // namespace

ThemeStyle::ThemeStyle() {
    themed_style();
    theme_use(kDefaultTheme);
}

QStringList ThemeStyle::theme_names() {
    QStringList names;
    for (const auto& [name, theme] : themes()) names << name;
    // std::map orders by QString::operator<, which compares UTF-16 code units.
    return names;
}

bool ThemeStyle::theme_use(const QString& name) {
    auto it = themes().find(name);
    if (it == themes().end()) return false;
    // The colours first: the palette change repaints every widget.
    themed_style().set_colours(make_outline_colours(it->second));
    QApplication::setPalette(make_palette(it->second));
    current_ = name;
    return true;
}
