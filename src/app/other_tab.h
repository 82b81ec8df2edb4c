#pragma once
// The Other tab: autostart, the tile's on-top, corner, transparency and
// snapping switches, and the snapping margin. It holds what its controls
// show: a click by the user is told by `switched`, "更改" by
// `margin_length_submitted`; the controller shows what the store holds with
// show_value and show_margin_length, which tell nothing. Each control's object
// name is the settings key it shows (`tile_top`, `tile_auto_margin_length` …).
// The controls are made when the tab is first shown.

#include <QString>
#include <vector>

#include "app/lazy_tab.h"

class CheckButton;
class MarginSpinBox;
class QPushButton;

class OtherTab : public LazyTab {
    Q_OBJECT
public:
    explicit OtherTab(QWidget* parent);

    // The value of a check button, by its key (`auto_run`, `tile_top`,
    // `task_radius`, `reopen_to_backend`, `tile_transparent`,
    // `tile_auto_margin`).
    int value(const char* key) const;
    // Shows a check button's value without telling anyone.
    void show_value(const char* key, int value);
    // Shows the value from before the user's last click of that button again.
    void undo(const char* key);
    // The tooltip of a check button: why it shows what it shows (empty: none).
    void set_tip(const char* key, const QString& tip);

    // The snapping margin as typed.
    QString margin_length_text() const;
    void show_margin_length(long long value);
    // Shows (or takes away) the refusal of the typed margin.
    void set_margin_refused(bool refused);

    // Autostart and start-hidden need only the settings store; the others the
    // tile too.
    void enable(bool settings_ready, bool tile_ready);

signals:
    // The user ticked or cleared a check button; `action` is its text, which
    // names the change in a failure notice.
    void switched(const char* key, int value, const char* action);
    // "更改" was pressed, with the margin field's text.
    void margin_length_submitted(const QString& text);

private:
    void build() override;
    void apply_enabled();

    // What each control shows, or is to show once made.
    struct Switch {
        const char* key;
        bool needs_tile;
        int value;
        QString tip;
        CheckButton* button;
    };
    Switch* find(const char* key);
    const Switch* find(const char* key) const;

    std::vector<Switch> switches_;
    long long margin_length_value_ = 0;
    bool margin_refused_ = false;
    bool settings_ready_ = false;
    bool tile_ready_ = false;
    MarginSpinBox* margin_length_ = nullptr;
    QPushButton* change_ = nullptr;
};
