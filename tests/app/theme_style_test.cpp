// The outline and danger-outline buttons and the group titles as they are
// drawn: border, text and fill in the theme's colours in each state, and the
// new colours at once after a theme switch.
#include "app/theme_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <string>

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
            const QColor pressed = c.colour.darker(118);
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

}  // namespace
