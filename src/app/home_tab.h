#pragma once
// The Home tab: the main functions' buttons and the three choices of counting
// mode, tile theme and interface theme. It keeps no setting of its own: it is
// built showing the controller's texts and rebuilt with every change of the
// interface theme. A button pressed and a value picked are told by signals;
// the controller shows a text with show_text, which tells nothing. Buttons
// are named after their handlers (`create_task` …), the boxes after their
// titles ("计时模式" …), so that the same control is found in the next tab.

#include <QString>
#include <QWidget>
#include <vector>

class QComboBox;
class QPushButton;

class HomeTab : public QWidget {
    Q_OBJECT
public:
    // Shows the counting mode, the tile theme and the interface theme given.
    HomeTab(const QString& mode, const QString& tile_theme_name, const QString& theme_name, QWidget* parent);

    // Shows a text (`mode`, `tile_theme_name`, `theme_name`) without telling
    // anyone.
    void show_text(const char* key, const QString& text);
    // New schedule, delete all, all schedules and the counting-mode and
    // tile-theme boxes need the tile; the interface theme only the settings
    // store; help, the update check and restore defaults nothing.
    void enable(bool settings_ready, bool tile_ready);

signals:
    void create_task_requested();
    void del_all_requested();
    void all_tasks_requested();
    void help_requested();
    void set_update_requested();
    void set_reset_requested();
    // The user picked a value of a box (keys as for show_text); `action` is
    // the box's title, which names the change in a failure notice.
    void chosen(const char* key, const QString& text, const char* action);

private:
    struct Choice {
        const char* key;
        bool needs_tile;
        QComboBox* box;
    };

    std::vector<Choice> choices_;
    std::vector<QPushButton*> tile_buttons_;
};
