// The outline and danger-outline buttons and the group titles as they are
// drawn: border, text and fill in the theme's colours in each state, and the
// new colours at once after a theme switch.
#include "app/theme_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/theme_colours.h"
#include "dialogs/date_entry.h"

namespace {

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

std::string describe(const QColor& c) { return c.name().toStdString(); }

// Whether some pixel of the area is within a few steps of the colour (glyph
// strokes are anti-aliased, but the CJK ones have fully covered pixels).
bool has_colour(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (distance(image.pixelColor(x, y), colour) <= 6) return true;
        }
    }
    return false;
}

QColor palette_colour(QPalette::ColorRole role) { return QApplication::palette().color(QPalette::Active, role); }

// The theme's colours as the palette carries them: the accent is the selection
// colour, the danger red the bright text, disabled borders the mid tone.
struct Expected {
    QColor window, accent, on_accent, danger, disabled;
};

Expected expected() {
    return {palette_colour(QPalette::Window), palette_colour(QPalette::Highlight),
            palette_colour(QPalette::HighlightedText), palette_colour(QPalette::BrightText),
            palette_colour(QPalette::Mid)};
}

class ThemeStyleTest : public testing::Test {
protected:
    ThemeStyleTest() {
        auto* layout = new QVBoxLayout(&window);
        outline = new QPushButton(QStringLiteral("删除全部"), &window);
        outline->setProperty("outline", true);
        danger = new QPushButton(QStringLiteral("删除"), &window);
        danger->setProperty("outline", true);
        danger->setProperty("danger", true);
        group = new QGroupBox(QStringLiteral("主要功能"), &window);
        group->setMinimumSize(160, 60);
        layout->addWidget(outline);
        layout->addWidget(danger);
        layout->addWidget(group);
        window.show();
    }

    // The widget's place in its window, as it is seen there.
    QImage grab(QWidget* widget) { return window.grab(widget->geometry()).toImage(); }

    // The border's left edge, half way down; the padding strip just inside
    // the top border; the text area inside border and padding.
    static QColor border_pixel(const QImage& image) { return image.pixelColor(0, image.height() / 2); }
    static QColor fill_pixel(const QImage& image) { return image.pixelColor(image.width() / 2, 3); }
    static QRect text_area(const QImage& image) { return image.rect().adjusted(7, 5, -7, -5); }

    ThemeStyle style;
    QWidget window;
    QPushButton* outline;
    QPushButton* danger;
    QGroupBox* group;
};

TEST_F(ThemeStyleTest, OutlineButtonsAndGroupTitlesTakeEachThemesColours) {
    // Light and dark themes alike; each switch repaints the same widgets.
    for (const QString& theme : ThemeStyle::theme_names()) {
        SCOPED_TRACE(theme.toStdString());
        ASSERT_TRUE(style.theme_use(theme));
        // The widgets take the new palette from posted events.
        QCoreApplication::sendPostedEvents();
        const Expected want = expected();

        struct Case {
            const char* name;
            QPushButton* button;
            QColor colour, on_colour;
        };
        const QColor on_danger = QApplication::palette().color(QPalette::Window).lightness() < 128
                                     ? palette_colour(QPalette::Base)
                                     : QColor(Qt::white);
        for (const Case& c :
             {Case{"outline", outline, want.accent, want.on_accent}, Case{"danger", danger, want.danger, on_danger}}) {
            SCOPED_TRACE(c.name);
            QImage image = grab(c.button);
            EXPECT_LE(distance(border_pixel(image), c.colour), 3) << describe(border_pixel(image));
            EXPECT_LE(distance(fill_pixel(image), want.window), 3)
                << "not transparent: " << describe(fill_pixel(image));
            EXPECT_TRUE(has_colour(image, text_area(image), c.colour)) << "no text in " << describe(c.colour);

            c.button->setDown(true);
            image = grab(c.button);
            // Away from the on-colour: darker in light themes, lighter in dark.
            const QColor pressed = want.window.lightness() < 128 ? c.colour.lighter(112) : c.colour.darker(118);
            EXPECT_LE(distance(border_pixel(image), pressed), 3) << describe(border_pixel(image));
            EXPECT_LE(distance(fill_pixel(image), pressed), 3) << describe(fill_pixel(image));
            EXPECT_TRUE(has_colour(image, text_area(image), c.on_colour)) << "no text in " << describe(c.on_colour);
            c.button->setDown(false);

            // Under the pointer: filled with the colour, text in the on-colour.
            c.button->setAttribute(Qt::WA_UnderMouse, true);
            image = grab(c.button);
            EXPECT_LE(distance(fill_pixel(image), c.colour), 3) << describe(fill_pixel(image));
            EXPECT_TRUE(has_colour(image, text_area(image), c.on_colour)) << "no text in " << describe(c.on_colour);

            // Disabled: border and text in the border colour, no hover fill.
            c.button->setEnabled(false);
            image = grab(c.button);
            EXPECT_LE(distance(border_pixel(image), want.disabled), 3) << describe(border_pixel(image));
            EXPECT_LE(distance(fill_pixel(image), want.window), 3) << describe(fill_pixel(image));
            EXPECT_TRUE(has_colour(image, text_area(image), want.disabled));
            c.button->setEnabled(true);
            c.button->setAttribute(Qt::WA_UnderMouse, false);
        }

        // The title, above the frame, in the accent; the text colour is not
        // used for it.
        const QImage title = grab(group).copy(0, 0, group->width(), 16);
        EXPECT_TRUE(has_colour(title, title.rect(), want.accent));
        EXPECT_FALSE(has_colour(title, title.rect(), palette_colour(QPalette::WindowText)));
    }
}

TEST_F(ThemeStyleTest, OrdinaryButtonsKeepTheThemesButtonLook) {
    QPushButton plain(QStringLiteral("确认"), &window);
    window.layout()->addWidget(&plain);
    plain.show();
    for (const char* theme : {"sandstone", "midnight"}) {
        SCOPED_TRACE(theme);
        ASSERT_TRUE(style.theme_use(theme));
        QCoreApplication::sendPostedEvents();
        const QImage image = grab(&plain);
        // Fusion's bevel in the button colour, the text in the text colour,
        // never the accent.
        EXPECT_FALSE(has_colour(image, image.rect(), palette_colour(QPalette::Highlight)));
        EXPECT_TRUE(has_colour(image, text_area(image), palette_colour(QPalette::ButtonText)));
    }
}

// WCAG 2 contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ThemeContrast, EveryTextRoleStandsOutFromWhatItIsDrawnOn) {
    for (const auto& [name, t] : theme_colours()) {
        SCOPED_TRACE(name.toStdString());
        const QColor window(t.window), base(t.base), button(t.button), alternate(t.alternate), text(t.text),
            accent(t.accent), on_accent(t.on_accent), danger(t.danger), on_danger(t.dark ? t.base : "#ffffff");
        // Pressed outline buttons move away from their text colour.
        auto pressed = [&](const QColor& c) { return t.dark ? c.lighter(112) : c.darker(118); };
        struct Row {
            const char* role;
            QColor fore, back;
        };
        const Row rows[] = {
            {"text on the window and tab pages", text, window},
            {"text in fields, lists and tooltips", text, base},
            {"text on buttons", text, button},
            {"text on alternate rows and the tab bar", text, alternate},
            {"group titles, outline buttons, links", accent, window},
            {"links in fields and the help page", accent, base},
            {"selected and hovered text", on_accent, accent},
            {"pressed outline button", on_accent, pressed(accent)},
            {"danger outline button", danger, window},
            {"hovered danger button", on_danger, danger},
            {"pressed danger button", on_danger, pressed(danger)},
        };
        // What a user must see of a control: 3:1.
        const QColor control(t.control);
        const Row outlines[] = {
            {"control outlines on the window", control, window},
            {"control outlines on fields", control, base},
            {"control outlines on buttons", control, button},
            {"focus rings", accent, window},
        };
        for (const Row& r : outlines) {
            EXPECT_GE(contrast(r.fore, r.back), 3.0)
                << r.role << ": " << describe(r.fore) << " on " << describe(r.back);
        }
        for (const Row& r : rows) {
            EXPECT_GE(contrast(r.fore, r.back), 4.5)
                << r.role << ": " << describe(r.fore) << " on " << describe(r.back);
        }
        // The palette carries the same colours to the widgets.
        const QPalette p = make_palette(t);
        EXPECT_EQ(p.color(QPalette::Link), accent);
        EXPECT_EQ(p.color(QPalette::LinkVisited), accent);
        EXPECT_EQ(p.color(QPalette::HighlightedText), on_accent);
    }
}

// The accent texts as they come out on the screen: a group title and an
// outline button on a tab page, which is painted in the window colour.
TEST(ThemeContrast, AccentTextsOnATabPageAsRendered) {
    ThemeStyle style;
    QTabWidget tabs;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("贴边设置"), page);
    group->setMinimumSize(160, 60);
    auto* button = new QPushButton(QStringLiteral("更改"), page);
    button->setProperty("outline", true);
    layout->addWidget(group);
    layout->addWidget(button);
    tabs.addTab(page, QStringLiteral("其他"));
    tabs.resize(320, 240);
    tabs.show();
    for (const QString& theme : ThemeStyle::theme_names()) {
        SCOPED_TRACE(theme.toStdString());
        ASSERT_TRUE(style.theme_use(theme));
        QCoreApplication::sendPostedEvents();
        const QImage shot = tabs.grab().toImage();
        const QColor window = palette_colour(QPalette::Window), accent = palette_colour(QPalette::Highlight);

        // The page between the controls is the window's colour.
        const QColor pane = shot.pixelColor(page->mapTo(&tabs, QPoint(page->width() - 4, page->height() - 4)));
        EXPECT_LE(distance(pane, window), 3) << "page " << describe(pane) << ", window " << describe(window);

        for (QWidget* widget : {static_cast<QWidget*>(group), static_cast<QWidget*>(button)}) {
            SCOPED_TRACE(widget->metaObject()->className());
            const QRect area(widget->mapTo(&tabs, QPoint(2, 2)),
                             QSize(widget->width() - 4, widget == group ? 14 : widget->height() - 4));
            // The strongest accent-coloured pixel against the page.
            double best = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (distance(c, accent) <= 60) best = std::max(best, contrast(c, pane));
                }
            }
            EXPECT_GE(best, 4.5);
        }
    }
}

enum Side { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAllSides = 15 };

// How well an outline shows on its weakest side: on each side asked for, the
// strongest pixel of a 2 px band along that edge of the area (corners left
// out) against the pane. With a picture from before, only the pixels that
// changed since count (a focus ring, not the text it surrounds).
double weakest_side(const QImage& shot, const QRect& area, const QColor& pane, int sides,
                    const QImage* before = nullptr) {
    const QRect bands[] = {
        {area.left(), area.top() + 2, 2, area.height() - 4},
        {area.left() + 2, area.top(), area.width() - 4, 2},
        {area.right() - 1, area.top() + 2, 2, area.height() - 4},
        {area.left() + 2, area.bottom() - 1, area.width() - 4, 2},
    };
    double weakest = 1e9;
    for (int i = 0; i < 4; ++i) {
        if (!(sides & (1 << i))) continue;
        double best = 1;
        for (int y = bands[i].top(); y <= bands[i].bottom(); ++y) {
            for (int x = bands[i].left(); x <= bands[i].right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (before && distance(c, before->pixelColor(x, y)) <= 8) continue;
                best = std::max(best, contrast(c, pane));
            }
        }
        weakest = std::min(weakest, best);
    }
    return weakest;
}

// The indicator or border of each control of the Other and Control tabs and
// the editor, as it comes out on a tab page inside a group, and the keyboard
// focus ring: all stand 3:1 against the page.
TEST(ThemeContrast, ControlOutlinesOnATabPageAsRendered) {
    ThemeStyle style;
    QTabWidget tabs;
    auto* page = new QWidget;
    auto* page_layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("其他设置"), page);
    page_layout->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    auto* check = new QCheckBox(QStringLiteral("是否允许开机自启"), group);
    auto* focused = new QCheckBox(QStringLiteral("是否开启磁贴的置顶功能"), group);
    auto* radio = new QRadioButton(QStringLiteral("每年"), group);
    auto* slider = new QSlider(Qt::Horizontal, group);
    slider->setRange(40, 80);  // at the start: the groove right of the handle is the empty part
    auto* spin = new QSpinBox(group);
    auto* combo = new QComboBox(group);
    combo->addItem(QStringLiteral("普通模式"));
    auto* date = new DateEntry(QDate(2030, 1, 1), group);
    for (QWidget* w : std::initializer_list<QWidget*>{check, focused, radio, slider, spin, combo, date}) {
        layout->addWidget(w);
    }
    tabs.addTab(page, QStringLiteral("其他"));
    tabs.resize(360, 420);
    tabs.show();
    tabs.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tabs));

    auto in_tabs = [&](QWidget* w, const QRect& r) { return QRect(w->mapTo(&tabs, r.topLeft()), r.size()); };
    auto button_rect = [&](QAbstractButton* b, QStyle::SubElement element) {
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        return in_tabs(b, b->style()->subElementRect(element, &option, b));
    };
    auto slider_rect = [&](QStyle::SubControl part) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.subControls = QStyle::SC_All;
        return in_tabs(slider, slider->style()->subControlRect(QStyle::CC_Slider, &option, part, slider));
    };
    struct Case {
        const char* control;
        std::function<QRect()> area;
        int sides;
        bool focus_ring;
    };
    const Case cases[] = {
        {"check box indicator", [&] { return button_rect(check, QStyle::SE_CheckBoxIndicator); }, kAllSides, false},
        {"radio indicator", [&] { return button_rect(radio, QStyle::SE_RadioButtonIndicator); }, kAllSides, false},
        {"slider groove, empty part",
         [&] {
             const QRect groove = slider_rect(QStyle::SC_SliderGroove), handle = slider_rect(QStyle::SC_SliderHandle);
             return QRect(QPoint(handle.right() + 1, groove.top()), groove.bottomRight());
         },
         kTop | kRight | kBottom, false},
        {"slider handle", [&] { return slider_rect(QStyle::SC_SliderHandle); }, kAllSides, false},
        {"spin box", [&] { return in_tabs(spin, spin->rect()); }, kAllSides, false},
        {"combo box", [&] { return in_tabs(combo, combo->rect()); }, kAllSides, false},
        {"date field", [&] { return in_tabs(date->entry, date->entry->rect()); }, kAllSides, false},
        {"date button", [&] { return in_tabs(date->button, date->button->rect()); }, kAllSides, false},
        {"focus ring", [&] { return button_rect(focused, QStyle::SE_CheckBoxFocusRect).adjusted(-1, -1, 1, 1); },
         kAllSides, true},
    };
    for (const QString& theme : ThemeStyle::theme_names()) {
        SCOPED_TRACE(theme.toStdString());
        ASSERT_TRUE(style.theme_use(theme));
        QCoreApplication::sendPostedEvents();
        tabs.setFocus();
        const QImage plain = tabs.grab().toImage();
        tabs.setAttribute(Qt::WA_KeyboardFocusChange);
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused->hasFocus());
        const QImage with_focus = tabs.grab().toImage();
        const QColor pane = plain.pixelColor(page->mapTo(&tabs, QPoint(page->width() - 4, page->height() - 4)));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.control);
            const QRect area = c.area();
            ASSERT_TRUE(area.width() > 6 && area.height() > 6) << area.width() << "x" << area.height();
            const double ratio = c.focus_ring ? weakest_side(with_focus, area, pane, c.sides, &plain)
                                              : weakest_side(plain, area, pane, c.sides);
            EXPECT_GE(ratio, 3.0) << "on " << describe(pane);
        }
    }
}

}  // namespace
