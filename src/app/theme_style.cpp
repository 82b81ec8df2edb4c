/*
 * Looks a name up in the theme table and applies its colours to the shared style and the
 * application palette.
 */
#include "app/theme_style.h"

#include <QApplication>

#include "app/theme_colours.h"
#include "app/themed_fusion.h"

// The result is dropped, so kDefaultTheme must be a key of the table.
ThemeStyle::ThemeStyle() { theme_use(kDefaultTheme); }

QStringList ThemeStyle::theme_names() {
    QStringList names;
    for (const auto& [name, theme] : theme_colours()) names << name;
    return names;
}

bool ThemeStyle::theme_use(const QString& name) {
    auto it = theme_colours().find(name);
    if (it == theme_colours().end()) return false;
    // The colours first: the palette change repaints every widget.
    use_themed_fusion(it->second);
    QApplication::setPalette(make_palette(it->second));
    current_ = name;
    return true;
}
