#include "app/themed_fusion.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// The colours of the two outline button styles and of group titles in the
// theme in force.
struct OutlineColours {
    QColor accent, on_accent;
    QColor danger, on_danger;
    QColor disabled;
};

OutlineColours make_outline_colours(const ThemeColours& t) {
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

    void set_colours(const OutlineColours& colours, bool dark) {
        colours_ = colours;
        dark_ = dark;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion fills a tab page in a lightened button colour, which in the
        // dark themes is far lighter than the window; the page is the
        // window's colour, inside Fusion's frame.
        if (element == PE_FrameTabWidget) {
            painter->fillRect(option->rect.adjusted(1, 1, -1, -1), option->palette.color(QPalette::Window));
        }
    }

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
            // Away from the text colour: darker under white text, lighter
            // under the dark themes' dark text.
            fill = border = dark_ ? colour.lighter(112) : colour.darker(118);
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
    bool dark_ = false;
};

}  // namespace

void use_themed_fusion(const ThemeColours& theme) {
    auto* style = dynamic_cast<ThemedFusion*>(QApplication::style());
    if (!style) {
        style = new ThemedFusion;
        QApplication::setStyle(style);
    }
    style->set_colours(make_outline_colours(theme), theme.dark);
}
