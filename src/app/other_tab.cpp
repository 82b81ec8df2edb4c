// The Other tab: autostart, the tile's on-top, corner, transparency and
// snapping switches, and the snapping margin.

#include "app/other_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

#include "app/check_button.h"
#include "app/margin_spin_box.h"
#include "app/tab_layout.h"
#include "store/settings.h"

namespace {

// The fixed description of one switch. on and off are the values its button works with and that
// switched passes on, so they need not be 1 and 0: the corner row uses 25 and 0.
struct Row {
    const char* text;
    int on, off;
    const char* key;
    bool needs_tile;
};
// The order matters: switches_ is filled in it, and build() pairs the two by index and picks each
// switch's group by position (0 to 3, then 4, then 5). A row put in the middle shifts those
// positions.
const Row kRows[] = {
    {"是否允许开机自启", 1, 0, key::auto_run, false},
    {"是否开启磁贴的置顶功能", 1, 0, key::tile_top, true},
    {"是否开启磁贴的圆角功能", 25, 0, key::task_radius, true},
    {"是否打开软件直接进入后台（自动关闭主页）", 1, 0, key::reopen_to_backend, false},
    {"是否开启全透明效果（仅Acrylic）", 1, 0, key::tile_transparent, true},
    {"是否开启磁贴的自动贴边功能", 1, 0, key::tile_auto_margin, true},
};

}  // namespace

// No widgets yet: each switch starts at its off value with a null button, so values and tips set
// before build() are kept here until the buttons exist.
OtherTab::OtherTab(QWidget* parent) : LazyTab(parent) {
    for (const Row& r : kRows) switches_.push_back({r.key, r.needs_tile, r.off, {}, nullptr});
}

void OtherTab::build() {
    TabColumn column(this);
    for (std::size_t i = 0; i < switches_.size(); ++i) {
        const Row& r = kRows[i];
        Switch& s = switches_[i];
        auto* check = new CheckButton(QString::fromUtf8(r.text), r.on, r.off, nullptr, this);
        check->setObjectName(QLatin1String(r.key));
        // The kept value and tip go in before the command is attached, so restoring them cannot
        // emit switched.
        check->set_value(s.value);
        check->setToolTip(s.tip);
        // Capturing r copies the Row, so the command does not depend on the loop's reference.
        check->set_command([this, r, check] { emit switched(r.key, check->value(), r.text); });
        s.button = check;
    }

    QVBoxLayout* other = column.add_group(QStringLiteral("其他设置"), 15, 15);
    for (std::size_t i = 0; i < 4; ++i) add_padded(other, switches_[i].button, 5);
    QVBoxLayout* acrylic = column.add_group(QStringLiteral("Acrylic设置"), 5, 5);
    add_padded(acrylic, switches_[4].button, 5);
    QVBoxLayout* snapping = column.add_group(QStringLiteral("贴边设置"), 15, 15);
    add_padded(snapping, switches_[5].button, 5);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* margin_label = new QLabel(QStringLiteral("贴边边距："), this);
    row->addWidget(margin_label);
    row->addSpacing(5);
    margin_length_ = new MarginSpinBox(this);
    margin_length_->setObjectName(QLatin1String(key::tile_auto_margin_length));
    margin_label->setBuddy(margin_length_);
    margin_length_->setAccessibleName(QStringLiteral("贴边边距"));
    margin_length_->set_value(margin_length_value_);
    // Setting the text from code does not count as an edit, so only the user's typing takes this
    // frame away.
    margin_length_->set_refused(margin_refused_);
    row->addWidget(margin_length_, 1);
    row->addSpacing(10);
    change_ = new QPushButton(QStringLiteral("更改"), this);
    change_->setProperty("outline", true);
    // The text goes out as typed; the receiver parses it and answers a refusal through
    // set_margin_refused().
    connect(change_, &QPushButton::clicked, this, [this] { emit margin_length_submitted(margin_length_->text()); });
    row->addWidget(change_);
    row->addSpacing(10);
    snapping->addSpacing(5);
    snapping->addLayout(row);
    snapping->addSpacing(5);
    column.finish();
    apply_enabled();
}

// Compares the text of the keys, not their addresses. Null for an unknown key, which the callers
// turn into 0 or no action.
OtherTab::Switch* OtherTab::find(const char* key) {
    for (Switch& s : switches_) {
        if (std::string_view(s.key) == key) return &s;
    }
    return nullptr;
}

const OtherTab::Switch* OtherTab::find(const char* key) const { return const_cast<OtherTab*>(this)->find(key); }

// Once the button exists it is the one to ask: a click does not update the kept value.
int OtherTab::value(const char* key) const {
    const Switch* s = find(key);
    if (!s) return 0;
    return s->button ? s->button->value() : s->value;
}

void OtherTab::show_value(const char* key, int value) {
    Switch* s = find(key);
    if (!s) return;
    s->value = value;
    if (s->button) s->button->set_value(value);
}

void OtherTab::undo(const char* key) {
    if (Switch* s = find(key); s && s->button) s->button->undo();
}

void OtherTab::set_tip(const char* key, const QString& tip) {
    Switch* s = find(key);
    if (!s) return;
    s->tip = tip;
    if (s->button) s->button->setToolTip(tip);
}

// May be text that is no number, since the field keeps whatever was typed.
QString OtherTab::margin_length_text() const {
    return margin_length_ ? margin_length_->text() : QString::number(margin_length_value_);
}

void OtherTab::show_margin_length(long long value) {
    margin_length_value_ = value;
    if (margin_length_) margin_length_->set_value(value);
}

void OtherTab::set_margin_refused(bool refused) {
    margin_refused_ = refused;
    if (margin_length_) margin_length_->set_refused(refused);
}

void OtherTab::enable(bool settings_ready, bool tile_ready) {
    settings_ready_ = settings_ready;
    tile_ready_ = tile_ready;
    apply_enabled();
}

// Before build() the buttons are null, so enable() only records its flags. With the settings ready
// but no tile, auto_run and reopen_to_backend can be used, while the other four switches and the
// margin stay disabled.
void OtherTab::apply_enabled() {
    if (!built()) return;
    for (const Switch& s : switches_) s.button->setEnabled(settings_ready_ && (tile_ready_ || !s.needs_tile));
    margin_length_->setEnabled(settings_ready_ && tile_ready_);
    change_->setEnabled(settings_ready_ && tile_ready_);
}
