#pragma once
// The interface themes: the Fusion style with named colour sets of our own
// (a palette, plus the outline and danger-outline buttons and the group titles
// drawn in the theme's colours), listed by name and applied to the whole
// application.
//
// Buttons opt into the two button styles with dynamic properties:
//   button->setProperty("outline", true);  // outline in the theme's accent
//   button->setProperty("danger", true);   // outline in the theme's danger red

#include <QString>
#include <QStringList>

class ThemeStyle {
public:
    static constexpr const char* kDefaultTheme = "sandstone";

    // Puts the Fusion style and the default theme in force.
    ThemeStyle();
    virtual ~ThemeStyle() = default;

    // Every theme name, sorted ascending by character code.
    static QStringList theme_names();

    // Switches every widget of the application to the named theme. An unknown
    // name changes nothing and gives false.
    bool theme_use(const QString& name);
    const QString& theme_in_use() const { return current_; }

private:
    QString current_;
};
