#pragma once
// The base of every window: named options with defaults (title, icon, opacity,
// always-on-top, borderless, size and place), placement ("center", "follow",
// "custom"), and dragging by the client area with edge snapping on release,
// where a window that keeps its place saves it.

#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <exception>
#include <optional>

class CustomWindow;
class QMargins;
class QRect;

// The place of a window whose client area is `client` and whose frame adds
// `frame` around it, moved and, if need be, shrunk as little as it takes to
// lie wholly, frame included, inside the work area `area`.
QRect fit_in_work_area(const QRect& client, const QMargins& frame, const QRect& area);

// Every option is optional: a present option is used whatever its value, an
// absent one takes its default.
struct WindowOptions {
    std::optional<int> overrideredirect;            // 0: framed; 1: borderless
    std::optional<int> width;                       // 300
    std::optional<int> height;                      // 300
    std::optional<QString> title;                   // "无标题"
    std::optional<QString> position;                // "center" | "follow" | "custom"
    std::optional<QString> icon;                    // <program dir>/favicon.ico
    std::optional<int> topmost;                     // 0
    std::optional<double> alpha;                    // 1
    CustomWindow* pre_window = nullptr;             // the window that opened this one
    std::optional<std::array<double, 4>> geometry;  // (300, 300, 300, 300): width, height, x, y
    std::optional<int> auto_margin;                 // 0
    std::optional<int> offset;                      // 0
};

class CustomWindow : public QWidget {
    Q_OBJECT
public:
    explicit CustomWindow(const WindowOptions& options = {});
    ~CustomWindow() override;

    void set_position(const QString& position, CustomWindow* pre_window = nullptr,
                      std::optional<std::array<double, 4>> geometry = std::nullopt);
    // Moves the window, and shrinks it if need be, to lie wholly inside its
    // screen's work area (a large window at a large scale on a small screen).
    void fit_screen();
    void modify_offset(int offset);
    void modify_auto_margin(int flag);
    void set_auto_margin(int flag);
    // Whether the window-level drag bindings are in place.
    bool has_window_bindings() const;

    // The drag handlers; only the pointer's screen position is used.
    virtual void drag_press(QPoint global);
    virtual void drag_move(QPoint global);
    virtual void drag_release(QPoint global);

    CustomWindow* pre_window = nullptr;

    // The snapping bounds: measured at construction on the monitor at (0, 0),
    // then again at every release on the monitor under the pointer.
    int work_left = 0;    // 0 on the primary monitor, else the monitor's left edge
    int work_top = 0;     // likewise its top edge
    int work_width = 0;   // right edge of the monitor's work area
    int work_height = 0;  // bottom edge of it
    int win_width = 0;    // screen size
    int win_height = 0;
    int root_x = 0, root_y = 0;  // pointer at the last press
    int abs_x = 0, abs_y = 0;    // window position at the last press
    int width_ = 300;            // size a drag moves the window with
    int height_ = 300;
    int offset = 0;
    bool auto_margin = false;
    QString title;
    QString icon_path;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Where a release leaves the window, before it moves there. A window that
    // keeps its place saves it and tells the outcome (tell_place_saved), or
    // throws; the base keeps none and throws.
    virtual void save_place(int width, int height, int x, int y);
    // "写入数据库成功", or "写入数据库失败" and the error (null: saved).
    static void tell_place_saved(std::exception_ptr error);

private:
    // Takes the bounds of the monitor under `pointer`; keeps the last ones
    // when there is no screen to measure.
    void measure_work_area(QPoint pointer);
    bool window_bindings_ = false;
};

// Sets size and place in one call, each value truncated toward zero.
void apply_geometry(QWidget* window, double width, double height, double x, double y);
