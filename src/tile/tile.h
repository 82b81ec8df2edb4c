#pragma once
// The borderless tile that floats on the desktop and carries the countdown
// cards: stored place, background effect by tile theme, its own relay of
// messages from the main window's tabs, and the task list that draws on it.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/log_fwd.h"
#include "store/task_record.h"
#include "window/custom_window.h"
#include "window/geometry.h"
#include "window/window_effect.h"

class KeyValueStore;
class RepeatRules;
class MidnightWatch;
class QMenu;
class Relay;
class RelayQueue;
class Tasks;
class TileCanvas;

// The tile window's options: titled "TesslyTile", borderless at `geometry`
// (width, height, x, y), on top when `top` is 1, and its edge margin (on when
// `auto_margin` is 1, `margin_length` pixels).
WindowOptions tile_window_options(const Quad& geometry, int top, int auto_margin, int margin_length);
// The same from the settings store, as the program starts the tile.
WindowOptions tile_window_options(KeyValueStore& settings, const Logger& logger);

// The work areas of all screens.
std::vector<Rect> work_areas();

// A stored tile_geometry held to what can be drawn: its place within a
// million pixels, its size no larger than the largest work area and at least
// one pixel.
Rect held_tile_geometry(const Quad& stored, const std::vector<Rect>& areas);

class Tile : public CustomWindow {
    Q_OBJECT
public:
    Tile(std::string bg, std::string data_dir, KeyValueStore* mydb_dict, KeyValueStore* mysetting_dict, Logger logger,
         const WindowOptions& options, NowFn now = local_now, bool count_days = true, RepeatRules* repeats = nullptr);
    ~Tile() override;

    void set_theme(const std::string& name, bool remove_ = true);
    void modify_transparent(int flag);
    void set_task_radius(int radius, bool refresh_ = true);
    void set_background(const QString& colour);
    void set_top(int flag);

    // The keyboard's way in: activates the tile and puts the focus on its
    // first card. Esc on the cards gives the focus back (leave_cards).
    void focus_cards();
    // Back to the main window when it is shown; else the cards just lose the
    // focus.
    void leave_cards();

    // Takes every waiting relay message now instead of at the relay's next
    // turn (tests).
    void run_relay_now();

    // The tile's own menu at a screen point, for a card of the canvas (-1:
    // none, or the line of the schedules left out): "新建日程", "修改" and
    // "删除" for that card, "全部日程", "主页", "退出". It pops up and returns
    // at once; while it is open, it is `menu`.
    void open_menu(QPoint global, int card);
    QPointer<QMenu> menu;

    void drag_press(QPoint global) override;
    void drag_release(QPoint global) override;

    // What the dialogs and the controller reach the tile's contents through.
    Logger logger;
    std::string data_dir;  // where the stores and their backups live
    KeyValueStore* mydb_dict;
    KeyValueStore* mysetting_dict;
    // The schedules' repeat rules; none without them.
    RepeatRules* repeats;
    std::shared_ptr<RelayQueue> queue;
    std::unique_ptr<Tasks> tasks;
    TileCanvas* canvas = nullptr;

    // The tile theme in force ("Acrylic" or another), the transparency flag
    // the acrylic effect is given, the radius last given to set_task_radius,
    // and the platform window the effect is given.
    const std::string& theme_name() const { return tile_theme_name; }
    int transparent() const { return tile_transparent; }
    int radius() const { return task_radius; }
    NativeWindow native_window() const { return hwnd; }

    // The effect calls and the date check, replaceable and callable by tests.
    std::unique_ptr<WindowEffect> window_effect;
    MidnightWatch* midnight_watch = nullptr;

    // A tile that lies on no screen's work area (a monitor unplugged, or a
    // tall tile snapped to an edge and then shrunk by a redraw) could never be
    // reached again: it is moved into the nearest work area. One that runs past
    // the right or bottom edge of its work area (grown by a redraw) is moved
    // left or up just enough, keeping the distance from that edge it was
    // snapped at in `before`, its place before it was drawn anew (none
    // before the first drawing: the size is the stored one, not one drawn).
    // The new place is stored. Checked at start and after every redraw, on
    // the size drawn.
    void keep_in_view(const std::optional<Rect>& before);

signals:
    // What the menu and the last line ask of the windows above the tile.
    void new_task_requested();
    void all_tasks_requested();
    void home_requested();
    void quit_requested();
    // A card asks for the editor on its schedule, or for its deletion (which
    // asks the user first).
    void edit_requested(const TaskRecord& record);
    void delete_requested(const TaskRecord& record);
    // The cards were drawn anew: what lists the schedules reads them again.
    void tasks_redrawn();

protected:
    // The tile's place, tile_geometry in the settings store: queued, its
    // outcome told once the store's worker knows it.
    void save_place(int width, int height, int x, int y) override;
    // Close requests from outside (Alt+F4, the window manager, WM_CLOSE) are
    // refused: nothing could bring the tile back. The program's own close()
    // at its end is not spontaneous and goes through.
    void closeEvent(QCloseEvent* event) override;

private:
    void relay(const std::string& message);
    // The local date changed while running: counts again and redraws. False
    // when that failed (a busy store), so that the next check tries again.
    bool on_new_day();

    std::string bg;
    std::string tile_theme_name;
    int tile_transparent = 0;
    int task_radius = 0;
    int tile_top = 1;
    Quad task_geometry{};
    QWidget* frame_top = nullptr;
    NativeWindow hwnd = 0;

    NowFn now_;
    Relay* relay_ = nullptr;
};
