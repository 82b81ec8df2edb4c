// The Control tab: the cards' size and margins and the three font sizes.

#include "app/control_tab.h"

#include <QLabel>
#include <QVBoxLayout>
#include <string_view>

#include "app/scale_frame.h"
#include "app/tab_layout.h"
#include "store/settings.h"

namespace {

struct Row {
    const char* name;
    const char* label;
    int value, from, to;
    const char* key;
    int element;  // of task_geometry, or -1
};
// In the order shown, height above width, so that Tab follows the screen.
const Row kRows[] = {
    {"task_height_scale", "日程高度", 40, 40, 80, key::task_geometry, 1},
    {"task_width_scale", "日程宽度", 200, 200, 320, key::task_geometry, 0},
    {"task_margin_x_scale", "左右边距", 1, 1, 20, key::task_geometry, 2},
    {"task_margin_y_scale", "上下边距", 1, 1, 20, key::task_geometry, 3},
    {"title_scale", "标题", 1, 1, 20, key::title_scale, -1},
    {"time_scale", "时间", 1, 1, 20, key::time_scale, -1},
    {"count_scale", "计数", 1, 1, 30, key::count_scale, -1},
};

}  // namespace

ControlTab::ControlTab(QWidget* parent) : LazyTab(parent) {
    for (const Row& r : kRows) scales_.push_back({r.key, r.element, r.value, nullptr});
}

void ControlTab::build() {
    TabColumn column(this);
    for (std::size_t i = 0; i < scales_.size(); ++i) {
        const Row& r = kRows[i];
        auto* frame = new ScaleFrame(this, QString::fromUtf8(r.label), r.value, r.from, r.to, nullptr);
        frame->set_value(scales_[i].value);
        frame->setObjectName(QLatin1String(r.name));
        frame->set_command([this, r, i](int value) {
            scales_[i].value = value;
            emit moved(r.key, r.element, value, r.label);
        });
        scales_[i].frame = frame;
        scales_[i].value = frame->get_value();
    }

    // One label width for all seven, so the sliders line up.
    const int label_width = fontMetrics().horizontalAdvance(QStringLiteral("日程宽度")) + 6;
    for (const Scale& s : scales_) s.frame->label->setFixedWidth(label_width);

    QVBoxLayout* geometry = column.add_group(QStringLiteral("位置大小"), 15, 15);
    for (std::size_t i = 0; i < 4; ++i) add_padded(geometry, scales_[i].frame, 5);
    QVBoxLayout* fonts = column.add_group(QStringLiteral("字号设置"), 5, 5);
    for (std::size_t i = 4; i < scales_.size(); ++i) add_padded(fonts, scales_[i].frame, 5);
    column.finish();
}

ControlTab::Scale* ControlTab::scale(const char* key, int element) {
    for (Scale& s : scales_) {
        if (std::string_view(s.key) == key && s.element == element) return &s;
    }
    return nullptr;
}

void ControlTab::show_value(const char* key, int element, int value) {
    Scale* s = scale(key, element);
    if (!s) return;
    s->value = value;
    if (s->frame) {
        s->frame->set_value(value);
        s->value = s->frame->get_value();  // held to the slider's range
    }
}

void ControlTab::undo(const char* key, int element) {
    Scale* s = scale(key, element);
    if (!s || !s->frame) return;  // no move without the slider
    s->frame->undo();
    s->value = s->frame->get_value();
}

void ControlTab::enable(bool settings_ready, bool tile_ready) { setEnabled(settings_ready && tile_ready); }
