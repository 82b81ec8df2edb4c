#include "app/theme_colours.h"

#include <QColor>

// Warm, cool and green light sets; three dark ones with a warm, a blue and an
// ember accent. Every text colour, the accent and the danger red included,
// stands at least 4.5:1 against what it is drawn on, and the outline of the
// controls at least 3:1 (see the theme tests).
const std::map<QString, ThemeColours>& theme_colours() {
    static const std::map<QString, ThemeColours> all = {
        {"blossom",
         {false, "#f8f0f2", "#fffafb", "#f1e3e8", "#3b2e33", "#efdfe4", "#a33c6b", "#ffffff", "#b02e22", "#dcc3cc",
          "#88767c"}},
        {"ember",
         {true, "#2a2320", "#1f1a17", "#332a26", "#eee3d9", "#3b312c", "#e8894a", "#1f1a17", "#f0736a", "#54463f",
          "#8d8078"}},
        {"graphite",
         {true, "#2b2d31", "#1f2124", "#34373c", "#e4e6eb", "#3a3d42", "#6aa8e0", "#111315", "#f0837a", "#4a4e55",
          "#8b8e94"}},
        {"meadow",
         {false, "#eef3ec", "#fbfdfa", "#e2ebde", "#2d3a2e", "#e0e9dc", "#276f36", "#ffffff", "#b02e22", "#bfd0b9",
          "#72806f"}},
        {"midnight",
         {true, "#1b2233", "#131a28", "#222b40", "#dde3f0", "#27314a", "#7aa2f7", "#0f1420", "#f7768e", "#36415c",
          "#798297"}},
        {"porcelain",
         {false, "#f3f5f8", "#ffffff", "#e9edf2", "#24292f", "#e8ecf1", "#2561c8", "#ffffff", "#bd2f2f", "#c9d1db",
          "#7a8088"}},
        {"sandstone",
         {false, "#f4efe6", "#fffdf9", "#ece4d6", "#3e3a35", "#ebe3d5", "#9a4a26", "#ffffff", "#aa3a31", "#d4c8b4",
          "#827a6e"}},
    };
    return all;
}

QPalette make_palette(const ThemeColours& t) {
    const QColor window(t.window), base(t.base), text(t.text), button(t.button), accent(t.accent);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(t.alternate));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    // Both branches move the text towards the background. The factors are percentages of the HSV
    // value: ember's text has value 238, and 238 / 1.6 is about 149; sandstone's has 62, and 62 *
    // 2.2 is about 136.
    p.setColor(QPalette::PlaceholderText, t.dark ? text.darker(160) : text.lighter(220));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(t.danger));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, QColor(t.on_accent));
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent);
    // Fusion draws frames, grooves and bevels from these.
    p.setColor(QPalette::Light, t.dark ? button.lighter(135) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, t.dark ? button.lighter(115) : button.lighter(104));
    p.setColor(QPalette::Mid, QColor(t.border));
    p.setColor(QPalette::Dark, QColor(t.border).darker(t.dark ? 110 : 125));
    p.setColor(QPalette::Shadow, t.dark ? QColor(Qt::black) : QColor(t.border).darker(160));
    const QColor muted = t.dark ? text.darker(170) : text.lighter(260);
    // The two-argument setColor calls above fill all colour groups, disabled included, so these
    // overrides must come after them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, muted);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(t.border));
    return p;
}
