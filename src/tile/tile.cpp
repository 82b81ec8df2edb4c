/*
 * Builds the tile window around one canvas, keeps it on a screen, and applies its theme,
 * background and topmost flag. The constructor reads the settings, prepares the native window and
 * its effect, and only then creates Tasks, which draws the cards on the canvas. Requests arrive as
 * text messages through a queue and are dispatched by relay(), the first drawing of the cards
 * among them. A change of date recounts the days and redraws. Geometry is stored as width, height,
 * x, y, whereas a Rect is x, y, width, height, so each crossing between the two reorders the
 * values.
 */
#include "tile/tile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <string_view>
#include <thread>

#include "common/log_macros.h"
#include "common/relay.h"
#include "common/relay_queue.h"
#include "common/report_failure.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/card_layout.h"
#include "tile/midnight_watch.h"
#include "tile/tasks.h"
#include "tile/tile_canvas.h"
#include "window/geometry.h"

namespace {
constexpr int kFirstRelayMs = 1000;
const QString kDragBackground = QStringLiteral("#bebebe");  // the toolkit's "grey"
}  // namespace

WindowOptions tile_window_options(const Quad& geometry, int top, int auto_margin, int margin_length) {
    WindowOptions options;
    options.title = QStringLiteral("TesslyTile");
    options.topmost = top;
    options.position = QStringLiteral("custom");
    options.overrideredirect = 1;
    options.auto_margin = auto_margin;
    options.offset = margin_length;
    options.geometry = std::array<double, 4>{static_cast<double>(geometry[0]), static_cast<double>(geometry[1]),
                                             static_cast<double>(geometry[2]), static_cast<double>(geometry[3])};
    return options;
}

// availableGeometry leaves out what the desktop reserves, such as a task bar, so a tile held to
// these areas does not lie under it. The list is built anew at each call and so follows screens
// being added or removed.
std::vector<Rect> work_areas() {
    std::vector<Rect> areas;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        areas.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    return areas;
}

// Brings a stored geometry into drawable bounds. With one area of 1920 x 1040, a stored {5000, 0,
// 10, 20} becomes x 10, y 20, width 1920, height 1. The widest and the tallest may come from
// different screens; with no screen at all the size is 1 x 1.
Rect held_tile_geometry(const Quad& stored, const std::vector<Rect>& areas) {
    int widest = 1, tallest = 1;
    for (const Rect& area : areas) {
        widest = std::max(widest, area.width);
        tallest = std::max(tallest, area.height);
    }
    // Loose on purpose: a place off every screen passes through here and is put right by
    // keep_in_view. The bound keeps sums of place and size well within an int.
    constexpr std::int64_t far = 1'000'000;
    // Clamped as 64-bit values before the cast, so that a huge stored number ends at the bound
    // instead of wrapping into some other int.
    const auto held = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
        return static_cast<int>(std::clamp(v, lo, hi));
    };
    return {held(stored[2], -far, far), held(stored[3], -far, far), held(stored[0], 1, widest),
            held(stored[1], 1, tallest)};
}

WindowOptions tile_window_options(KeyValueStore& settings, const Logger& logger) {
    return tile_window_options(read_quad(settings, key::tile_geometry, logger),
                               static_cast<int>(read_int(settings, key::tile_top, logger)),
                               static_cast<int>(read_int(settings, key::tile_auto_margin, logger)),
                               static_cast<int>(read_int(settings, key::tile_auto_margin_length, logger)));
}

Tile::Tile(std::string bg_, std::string data_dir_, KeyValueStore* mydb_dict_, KeyValueStore* mysetting_dict_,
           Logger logger_, const WindowOptions& options, NowFn now, bool count_days, RepeatRules* repeats_)
    : CustomWindow(options),
      logger(std::move(logger_)),
      data_dir(std::move(data_dir_)),
      mydb_dict(mydb_dict_),
      mysetting_dict(mysetting_dict_),
      repeats(repeats_),
      bg(std::move(bg_)),
      now_(std::move(now)) {
    // A damaged store may hold any size: a window of 32,767 pixels a side
    // would take the program minutes to paint.
    const QRect given = geometry();
    const Rect held = held_tile_geometry(Quad{given.width(), given.height(), given.x(), given.y()}, work_areas());
    setGeometry(held.x, held.y, held.width, held.height);

    frame_top = new QWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(frame_top);
    canvas = new TileCanvas(frame_top);
    auto* inner = new QHBoxLayout(frame_top);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(canvas);

    // The canvas fills the tile, so these bindings make all of it draggable,
    // whatever the auto-margin flag.
    canvas->on_press = [this](QPoint p) { drag_press(p); };
    canvas->on_move = [this](QPoint p) { drag_move(p); };
    canvas->on_release = [this](QPoint p) { drag_release(p); };
    canvas->on_delete = [this](const std::string& tag) {
        report_failure(logger, "删除日程", [&] { tasks->ask_delete(tag); });
    };
    canvas->on_escape = [this] { leave_cards(); };
    canvas->on_menu = [this](QPoint at, int card) { open_menu(at, card); };
    // The tile is seldom the active window, and a cut name's tooltip is
    // wanted all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // See-through where the tile paints its own background (set_background),
    // so that the compositor shows its blur there. Set before the native
    // window exists: only then does it get a visual with alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    // winId() brings the native window into being if there is none yet. The handle and
    // window_effect must both be there before set_theme below uses them.
    hwnd = static_cast<NativeWindow>(winId());
    window_effect = std::make_unique<WindowEffect>(make_composition_backend());

    KeyValueStore& settings = *mysetting_dict;
    tile_theme_name = read_text(settings, key::tile_theme_name, logger);
    const int radius = static_cast<int>(read_int(settings, key::task_radius, logger));
    task_geometry = read_quad(settings, key::task_geometry, logger);
    tile_top = static_cast<int>(read_int(settings, key::tile_top, logger));
    tile_transparent = static_cast<int>(read_int(settings, key::tile_transparent, logger));

    // Only the check for being on no screen is wanted here; the fit to a work area needs the
    // rectangle from before a resize, which show_all passes.
    keep_in_view(std::nullopt);
    set_theme(tile_theme_name, false);
    set_background(QString::fromStdString(bg));
    // No refresh: tasks is still null at this point, and set_task_radius would call through it.
    set_task_radius(radius, false);
    set_top(tile_top);
    // Tasks takes the logger, the stores and the repeat rules from this tile, so those members
    // must be set by now. It may run the day-count pass here but draws nothing.
    tasks = std::make_unique<Tasks>(this, now_, count_days);

    queue = std::make_shared<RelayQueue>();
    // Comes after tasks, since the messages handled by relay() call into it.
    relay_ = new Relay(this, queue, kFirstRelayMs, [this](const std::string& message) { relay(message); });
    // The initialisation thread: holds the queue, never the tile, so it may
    // outlive it harmlessly.
    std::thread([q = queue] { q->post("show_all_tasks"); }).detach();

    midnight_watch = new MidnightWatch(
        now_, [this] { return on_new_day(); }, this, logger);
    show();
}

Tile::~Tile() = default;

// Corrects the place in up to two steps: onto a screen if the tile is on none, then, when before
// is given, inside the work area of its screen. The second step starts from the result of the
// first, so the window is moved and its place stored once at most.
void Tile::keep_in_view(const std::optional<Rect>& before) {
    const QRect place = geometry();
    const std::vector<Rect> areas = work_areas();
    Rect at{place.x(), place.y(), place.width(), place.height()};
    if (const auto to = place_in_view(at, areas)) {
        TLOG_INFO(logger, "the tile at ({}, {}), {} x {}, is on no screen; moving it to ({}, {})", at.x, at.y, at.width,
                  at.height, to->x, to->y);
        at.x = to->x;
        at.y = to->y;
    }
    const Rect* area = before ? home_area(at, areas) : nullptr;
    if (area) {
        if (const auto to = fit_in_area(at, *before, *area, offset)) {
            TLOG_INFO(logger, "the tile at ({}, {}), {} x {}, runs past its screen's work area; moving it to ({}, {})",
                      at.x, at.y, at.width, at.height, to->x, to->y);
            at.x = to->x;
            at.y = to->y;
        }
    }
    // The usual case on a redraw: a tile that stays where it is causes no write to the settings.
    if (at.x == place.x() && at.y == place.y()) return;
    // Moved first: should the store fail, the tile can at least be seen.
    apply_geometry(this, at.width, at.height, at.x, at.y);
    report_failure(logger, "保存磁贴位置", [&] {
        write_setting(*mysetting_dict, key::tile_geometry, Quad{at.width, at.height, at.x, at.y});
    });
}

// A spontaneous close comes from the window system, such as the user's close shortcut, and is
// refused. One made by the program calling close() is accepted.
void Tile::closeEvent(QCloseEvent* event) {
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    TLOG_INFO(logger, "the tile stays open: it is closed only when the program ends");
}

// The table is built once and serves every tile, so its functions capture nothing and receive the
// tile as an argument. Its keys are views of string literals, which live as long as the program.
void Tile::relay(const std::string& message) {
    TLOG_INFO(logger, "{}", message);
    // The tile's own messages; anything else has been logged and is dropped.
    static const std::map<std::string_view, void (*)(Tile&)> actions = {
        {"update_theme_Acrylic", [](Tile& t) { t.set_theme("Acrylic"); }},
        {"update_theme_Aero", [](Tile& t) { t.set_theme("Aero"); }},
        {"set_task_right_angle", [](Tile& t) { t.set_task_radius(0); }},
        {"set_task_round_angle", [](Tile& t) { t.set_task_radius(25); }},
        {"set_window_top", [](Tile& t) { t.set_top(1); }},
        {"cancel_window_top", [](Tile& t) { t.set_top(0); }},
        {"refresh_tasks", [](Tile& t) { t.tasks->refresh_tasks(); }},
        {"show_all_tasks", [](Tile& t) { t.tasks->show_all(); }},
    };
    if (const auto it = actions.find(message); it != actions.end()) it->second(*this);
}

// Shown, raised and activated before the focus is set, because key presses reach a widget only
// while its window is the active one.
void Tile::focus_cards() {
    if (!isVisible()) show();
    raise();
    activateWindow();
    canvas->setFocus(Qt::ShortcutFocusReason);
    canvas->set_current_card(0);
}

// Gives up the keyboard focus and hands it to the first visible main window. When none is visible,
// the focus is dropped and nothing is raised.
void Tile::leave_cards() {
    canvas->clearFocus();
    // Found by class name: the tile knows nothing else of the main window.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("MainWindow") && w->isVisible()) {
            w->raise();
            w->activateWindow();
            return;
        }
    }
}

void Tile::run_relay_now() { relay_->run_once(); }

bool Tile::on_new_day() {
    TLOG_INFO(logger, "the date has changed: counting the days again");
    // Set last inside the guarded block, so true means that both the recount and the redraw ended
    // without throwing. A queued write refused later is reported by its own handler and does not
    // alter this result.
    bool done = false;
    report_failure(logger, "按新日期重新计算天数", [&] {
        tasks->init_update_time();
        tasks->refresh_tasks();
        done = true;
    });
    return done;
}

// Any name but "Acrylic" gets the Aero effect. remove_ is false where the native window has no
// effect yet: in the constructor and after set_top has got a new window. tile_transparent must
// hold its value before the call, since Acrylic takes it from there.
void Tile::set_theme(const std::string& name, bool remove_) {
    tile_theme_name = name;
    if (remove_) window_effect->removeBackgroundEffect(hwnd);
    if (name == "Acrylic")
        window_effect->setAcrylicEffect(hwnd, tile_transparent);
    else
        window_effect->setAeroEffect(hwnd);
}

void Tile::modify_transparent(int flag) {
    tile_transparent = flag;
    // Applies the theme again so that the new value takes hold; under Aero the value is only kept
    // for a later change to Acrylic.
    set_theme(tile_theme_name);
}

// The redraw takes the radius from the stored setting, not from task_radius, so the setting has to
// be written before a refresh is asked for.
void Tile::set_task_radius(int radius, bool refresh_) {
    task_radius = radius;
    if (refresh_) tasks->refresh_tasks();
}

void Tile::set_background(const QString& colour) {
    QColor fill(colour);
    // The tile's own background lets the blur through; without a compositor
    // it shows as black all the same. Other colours (the grey of a drag) are
    // painted as they are.
    if (colour == QString::fromStdString(bg)) fill.setAlpha(see_through_alpha());
    // The three lie on top of one another and each covers the tile, so all need the same fill: one
    // left opaque would hide the blur.
    for (QWidget* w : {static_cast<QWidget*>(this), frame_top, static_cast<QWidget*>(canvas)}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, fill);
        w->setAutoFillBackground(true);
        w->setPalette(palette);
    }
}

// Only 1 means topmost. Returning early when the flag already agrees spares the window being
// hidden and shown again for nothing.
void Tile::set_top(int flag) {
    const bool on = flag == 1;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    const bool visible = isVisible();
    // Changing a window flag hides the window; show it again where it was.
    const QRect place = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(place);
    // A tile that was hidden stays hidden, as when the constructor calls this before its own
    // show().
    if (visible) show();
    const auto previous = hwnd;
    hwnd = static_cast<NativeWindow>(winId());
    // A new native window has none of the old one's effect.
    if (hwnd != previous && window_effect) set_theme(tile_theme_name, false);
}

// Under Acrylic the effect is taken off for the length of the drag and an opaque grey painted
// instead. drag_release undoes both, so a change to one needs its counterpart in the other.
void Tile::drag_press(QPoint global) {
    if (tile_theme_name == "Acrylic") {
        set_background(kDragBackground);
        window_effect->removeBackgroundEffect(hwnd);
    }
    CustomWindow::drag_press(global);
}

void Tile::drag_release(QPoint global) {
    if (tile_theme_name == "Acrylic") {
        window_effect->setAcrylicEffect(hwnd, tile_transparent);
        // Passing bg itself makes set_background choose the see-through alpha again.
        set_background(QString::fromStdString(bg));
    }
    CustomWindow::drag_release(global);
}

void Tile::save_place(int width, int height, int x, int y) {
    // The outcome of the write goes to tell_place_saved.
    mysetting_dict->write({Change::put(key::tile_geometry, Value{Quad{width, height, x, y}})}, tell_place_saved);
}
