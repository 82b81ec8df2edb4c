#pragma once
// "全部日程": every schedule in a table, in the tile's order, with a search
// field that filters by name as one types. Return or a double-click opens the
// editor on the chosen schedule, Delete asks before deleting it, both the way
// the tile's cards do; Esc closes. The table follows every redraw of the tile,
// so a schedule added, renamed or deleted elsewhere shows at once. One such
// window per tile: opening it again brings it to the front.

#include <QPointer>
#include <string>

#include "window/custom_window.h"

class AllTasksModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class Tile;

class AllTasksWindow : public CustomWindow {
    Q_OBJECT
public:
    AllTasksWindow(Tile* tile, const WindowOptions& options);

    // Reads the schedules again, keeping the chosen one where it can.
    void reload();
    // The editor on the chosen schedule; the question before deleting it.
    void edit_current();
    void delete_current();
    // The chosen schedule's row among those shown, -1 when none.
    int current_row() const;

    QLineEdit* search = nullptr;
    QTableView* table = nullptr;
    AllTasksModel* model = nullptr;
    QLabel* count_label = nullptr;
    QLabel* error_label = nullptr;  // hidden until an action fails
    QPushButton* edit_button = nullptr;
    QPushButton* delete_button = nullptr;
    QPushButton* close_button = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter_changed(const QString& text);
    void select_row(int row);
    void update_controls();
    // Runs a tile action on the chosen schedule; a failure is told here.
    void on_current(const char* action, void (*act)(Tile&, const std::string& tag));

    QPointer<Tile> tile_;
    bool reload_pending_ = false;
};
