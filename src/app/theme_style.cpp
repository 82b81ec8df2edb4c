#include "app/theme_style.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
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

QString outline_rules(const char* selector, const QColor& colour, const QColor& on_colour, const QColor& disabled) {
    const QString c = colour.name(), on = on_colour.name(), pressed = colour.darker(118).name();
    return QStringLiteral(
               "QPushButton[%1=\"true\"] { color: %2; background: transparent; border: 1px solid %2;"
               " border-radius: 4px; padding: 4px 6px; }"
               "QPushButton[%1=\"true\"]:hover { color: %3; background: %2; }"
               "QPushButton[%1=\"true\"]:pressed { color: %3; background: %4; border-color: %4; }"
               "QPushButton[%1=\"true\"]:focus { border-width: 2px; padding: 3px 5px; }"
               "QPushButton[%1=\"true\"]:disabled { color: %5; border-color: %5; }")
        .arg(selector, c, on, pressed, disabled.name());
}

QString make_style_sheet(const Theme& t) {
    const QColor disabled(t.border);
    return outline_rules("outline", QColor(t.accent), QColor(t.on_accent), disabled) +
           outline_rules("danger", QColor(t.danger), QColor(t.dark ? t.base : "#ffffff"), disabled) +
           // Group titles in the accent colour make the tabs easier to scan.
           QStringLiteral("QGroupBox::title { color: %1; }").arg(QColor(t.accent).name());
}

}  // namespace

ThemeStyle::ThemeStyle() {
    if (qApp->style()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    }
    theme_use(kDefaultTheme);
}

QStringList ThemeStyle::theme_names() {
    QStringList names;
    for (const auto& [name, theme] : themes()) names << name;
    // std::map orders by QString::operator<, which compares UTF-16 code units.
    return names;
}

bool ThemeStyle::has_theme(const QString& name) { return themes().count(name) != 0; }

bool ThemeStyle::theme_use(const QString& name) {
    auto it = themes().find(name);
    if (it == themes().end()) return false;
    QApplication::setPalette(make_palette(it->second));
    qApp->setStyleSheet(make_style_sheet(it->second));
    current_ = name;
    return true;
}
