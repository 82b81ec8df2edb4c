#pragma once
// The Control tab: the cards' size and margins and the three font sizes, one
// labelled slider each. It holds what its sliders show; a move by the user is
// told by `moved`, and the controller shows what the store holds with
// show_value (or undo, when the write of a move fails), which tells nothing.
// Each slider's object name is its design name (`title_scale`,
// `task_width_scale` …). The sliders are made when the tab is first shown.

#include <vector>

#include "app/lazy_tab.h"

class ScaleFrame;

class ControlTab : public LazyTab {
    Q_OBJECT
public:
    explicit ControlTab(QWidget* parent);

    // Shows a value without telling anyone: a font size under its key
    // (`title_scale`, `time_scale`, `count_scale`; element -1), or element 0
    // to 3 of `task_geometry`.
    void show_value(const char* key, int element, int value);
    // Shows the value from before the user's last move of that slider again.
    void undo(const char* key, int element);
    // The sliders act on the settings store and the tile: usable once both
    // are there.
    void enable(bool settings_ready, bool tile_ready);

signals:
    // The user moved a slider (keys and elements as for show_value); `action`
    // is its label, which names the change in a failure notice.
    void moved(const char* key, int element, int value, const char* action);

private:
    void build() override;

    struct Scale {
        const char* key;
        int element;
        int value;  // what the slider shows, or is to show once made
        ScaleFrame* frame;
    };
    Scale* scale(const char* key, int element);

    std::vector<Scale> scales_;
};
