// The outline and danger-outline buttons and the group titles as they are
// drawn: border, text and fill in the theme's colours in each state, and the
// new colours at once after a theme switch.
#include "app/theme_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/theme_colours.h"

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

}  // namespace
