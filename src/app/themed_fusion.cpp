#include "app/themed_fusion.h"

#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace {

// The colours of the two outline button styles and of group titles in the
// theme in force.
struct OutlineColours {
    QColor accent, on_accent;
    QColor danger, on_danger;
    QColor disabled;
    QColor control;  // outlines of check boxes, fields, grooves
};

OutlineColours make_outline_colours(const ThemeColours& t) {
    return {QColor(t.accent), QColor(t.on_accent), QColor(t.danger), QColor(t.dark ? t.base : "#ffffff"),
            QColor(t.border), QColor(t.control)};
}

// Whether the control shows that it has the keyboard focus (Fusion shows it
// only after the keyboard was used).
bool keyboard_focus(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

// Arrows (spin boxes, combo boxes, menus) as triangles in the button text's
// colour. Fusion draws them from a picture, and decoding it has Qt load its
// image format plug-ins (and libjpeg with them) for four small triangles.
void draw_arrow(QStyle::PrimitiveElement element, const QStyleOption& option, QPainter* painter) {
    const QRectF r = option.rect;
    const double base = std::min({r.width() - 2, r.height() - 2, option.fontMetrics.height() * 0.5});
    if (base < 3) return;
    const double h = base / 2;
    const QPointF c = r.center();
    QPolygonF arrow;
    switch (element) {
        case QStyle::PE_IndicatorArrowUp:
            arrow << QPointF(c.x() - base / 2, c.y() + h / 2) << QPointF(c.x() + base / 2, c.y() + h / 2)
                  << QPointF(c.x(), c.y() - h / 2);
            break;
        case QStyle::PE_IndicatorArrowDown:
            arrow << QPointF(c.x() - base / 2, c.y() - h / 2) << QPointF(c.x() + base / 2, c.y() - h / 2)
                  << QPointF(c.x(), c.y() + h / 2);
            break;
        case QStyle::PE_IndicatorArrowLeft:
            arrow << QPointF(c.x() + h / 2, c.y() - base / 2) << QPointF(c.x() + h / 2, c.y() + base / 2)
                  << QPointF(c.x() - h / 2, c.y());
            break;
        default:
            arrow << QPointF(c.x() - h / 2, c.y() - base / 2) << QPointF(c.x() - h / 2, c.y() + base / 2)
                  << QPointF(c.x() + h / 2, c.y());
            break;
    }
    const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Active : QPalette::Disabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(option.palette.color(group, QPalette::ButtonText));
    painter->drawPolygon(arrow);
    painter->restore();
}

// A group's frame as Fusion's picture of it looks (a faint rounded line round
// a faint tint), drawn for the same reason as the arrows.
void draw_group_frame(const QStyle& style, const QStyleOption& option, QPainter* painter, const QWidget* widget) {
    constexpr int kTopMargin = 6;  // Fusion's, above a frame without a title
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const int top = (box && !box->isCheckable() && box->title().isEmpty())
                        ? kTopMargin
                        : std::max(style.pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, widget),
                                   option.fontMetrics.height()) +
                              kTopMargin;
    const QRectF frame = QRectF(option.rect.adjusted(0, top, 0, 0)).adjusted(1.5, 1.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0x75, 0x75, 0x75, 0x32), 1));
    painter->setBrush(QColor(0, 0, 0, 3));
    painter->drawRoundedRect(frame, 2, 2);
    painter->restore();
}

// Fusion, with the outline buttons and the group titles drawn in the theme's
// colours. An application-wide style sheet would do the same, but wraps every
// widget in a sheet style with rule caches of its own, which costs more
// memory than the rest of the interface.
//
// Fusion derives the outlines of check boxes, fields, combo boxes and sliders
// from the window colour (40 % darker), which in the dark themes is barely
// darker than the window, and its focus frame is a faint tint of the
// selection. Those lines are drawn again here, on the same pixels, in the
// theme's control and accent colours.
class ThemedFusion : public QProxyStyle {
public:
    ThemedFusion() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void set_colours(const OutlineColours& colours, bool dark) {
        colours_ = colours;
        dark_ = dark;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorArrowUp || element == PE_IndicatorArrowDown || element == PE_IndicatorArrowLeft ||
            element == PE_IndicatorArrowRight) {
            draw_arrow(element, *option, painter);
            return;
        }
        if (element == PE_FrameGroupBox) {
            draw_group_frame(*proxy(), *option, painter, widget);
            return;
        }
        if (element == PE_FrameFocusRect) {
            if (option->state & State_KeyboardFocusChange) {
                stroke(painter, option->rect, colours_.accent, 1);
            }
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        restroke_primitive(element, *option, painter);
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
        if (control == CC_Slider) {
            draw_slider(*option, painter, widget);
            return;
        }
        if (control == CC_SpinBox) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            restroke_spin_box(*option, painter, widget);
            return;
        }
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

    // The outline of an enabled control: in the accent while it shows the
    // keyboard focus, else in the control colour.
    QColor outline_for(const QStyleOption& option) const {
        if (!(option.state & State_Enabled)) return colours_.disabled;
        return keyboard_focus(option) ? colours_.accent : colours_.control;
    }

    // A 1 px line through the middle of the rectangle's border pixels, with
    // Fusion's corner radius (0 for a square corner).
    static void stroke(QPainter* painter, const QRect& rect, const QColor& colour, qreal radius) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(colour, 1));
        painter->setBrush(Qt::NoBrush);
        const QRectF line = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (radius > 0) {
            painter->drawRoundedRect(line, radius, radius);
        } else {
            painter->drawRect(line);
        }
        painter->restore();
    }

    // Each outline where Fusion drew its own (qfusionstyle.cpp, Qt 6.4).
    void restroke_primitive(PrimitiveElement element, const QStyleOption& option, QPainter* painter) const {
        switch (element) {
            case PE_IndicatorCheckBox:
                stroke(painter, option.rect, outline_for(option), 0);
                break;
            case PE_IndicatorRadioButton: {
                const int width = option.rect.width();
                const qreal radius = (width + (width + 1) % 2) / 2.0 - 1;
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing, true);
                painter->setPen(QPen(outline_for(option), 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(QPointF(option.rect.center() + QPoint(1, 1)), radius, radius);
                painter->restore();
                break;
            }
            case PE_FrameLineEdit: {
                // A field shows its focus however it got it: the caret is there.
                QColor colour = colours_.control;
                if (!(option.state & State_Enabled))
                    colour = colours_.disabled;
                else if (option.state & State_HasFocus)
                    colour = colours_.accent;
                stroke(painter, option.rect, colour, 2);
                break;
            }
            case PE_PanelButtonCommand: {
                // Buttons, combo boxes and tool buttons. A flat button shows no
                // panel until it is pressed.
                const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
                const bool down = option.state & (State_Sunken | State_On);
                if (button && (button->features & QStyleOptionButton::Flat) && !down) break;
                const bool is_default = button && (button->features & QStyleOptionButton::DefaultButton);
                QColor colour = outline_for(option);
                if (is_default && (option.state & State_Enabled)) colour = colours_.accent;
                stroke(painter, option.rect, colour, 2);
                break;
            }
            default:
                break;
        }
    }

    void restroke_spin_box(const QStyleOptionComplex& option, QPainter* painter, const QWidget* widget) const {
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(&option);
        if (!spin || !spin->frame) return;
        QColor colour = colours_.control;
        if (!(option.state & State_Enabled))
            colour = colours_.disabled;
        else if (option.state & State_HasFocus)
            colour = colours_.accent;
        stroke(painter, option.rect.adjusted(0, 1, 0, -1), colour, 2);
        if (spin->buttonSymbols == QAbstractSpinBox::NoButtons) return;
        // The line between the text and the arrows.
        const QRect up = proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxUp, widget);
        const QRect down = proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
        const int x = spin->direction == Qt::RightToLeft ? up.right() : up.left();
        painter->save();
        painter->setPen(colour);
        painter->drawLine(x, up.top() - 1, x, down.bottom() + 1);
        painter->restore();
    }

    // The groove with its outline first, then the handle over it.
    void draw_slider(const QStyleOptionComplex& option, QPainter* painter, const QWidget* widget) const {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(&option);
        if (!slider) {
            QProxyStyle::drawComplexControl(CC_Slider, &option, painter, widget);
            return;
        }
        QStyleOptionSlider rest(*slider);
        rest.subControls = option.subControls & ~SC_SliderHandle;
        QProxyStyle::drawComplexControl(CC_Slider, &rest, painter, widget);
        const QColor colour = (option.state & State_Enabled) ? colours_.control : colours_.disabled;
        if (option.subControls & SC_SliderGroove) {
            const QRect groove = proxy()->subControlRect(CC_Slider, &rest, SC_SliderGroove, widget);
            if (groove.isValid()) stroke(painter, groove.adjusted(1, 1, -1, -1), colour, 1);
        }
        if (!(option.subControls & SC_SliderHandle)) return;
        rest.subControls = SC_SliderHandle;
        QProxyStyle::drawComplexControl(CC_Slider, &rest, painter, widget);
        const QRect handle = proxy()->subControlRect(CC_Slider, &rest, SC_SliderHandle, widget);
        stroke(painter, handle.adjusted(1, 1, -1, -1), outline_for(option), 2);
    }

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
