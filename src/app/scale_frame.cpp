#include "app/scale_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "window/accessible_role.h"

ScaleFrame::ScaleFrame(QWidget* parent, const QString& text, int value, int from, int to, Command command)
    : QFrame(parent), command_(std::move(command)) {
    // Only a row: a screen reader says its slider's name, not the group's
    // title again before every slider.
    set_accessible_unnamed(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    label = new QLabel(text, this);
    row->addWidget(label);

    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(from, to);
    slider->setValue(value);
    before_ = slider->value();
    row->addWidget(slider, 1);

    entry = new QLineEdit(QString::number(value), this);
    // Four digits wide (no scale goes past three), plus room for the frame.
    entry->setFixedWidth(entry->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 14);
    entry->setAlignment(Qt::AlignCenter);
    row->addWidget(entry);

    // The label names both: a screen reader says "日程高度" for the slider and
    // for its number field.
    label->setBuddy(slider);
    slider->setAccessibleName(text);
    entry->setAccessibleName(text);
    entry->setAccessibleDescription(QStringLiteral("%1 到 %2 的整数").arg(from).arg(to));

    // valueChanged also fires for keyboard and wheel moves: all of them are the
    // user's. Moves made from code block the slider's signals.
    connect(slider, &QSlider::valueChanged, this, &ScaleFrame::on_slider_moved);
    // Return or leaving the field takes what was typed.
    connect(entry, &QLineEdit::editingFinished, this, &ScaleFrame::take_entry);
}

int ScaleFrame::get_value() const { return slider->value(); }

void ScaleFrame::set_value(int value) {
    const QSignalBlocker block(slider);
    slider->setValue(value);
    before_ = slider->value();
    entry->setText(QString::number(before_));
}

void ScaleFrame::on_slider_moved(int value) {
    entry->setText(QString::number(value));
    if (command_) command_(value);
    // The command may have put the slider back (undo).
    before_ = slider->value();
}

void ScaleFrame::take_entry() {
    bool ok = false;
    const qlonglong number = entry->text().trimmed().toLongLong(&ok);
    if (ok) {
        // Taken as a move of the slider to that place: the same handler
        // stores it and makes the tile follow.
        slider->setValue(static_cast<int>(std::clamp<qlonglong>(number, slider->minimum(), slider->maximum())));
    }
    // Not a whole number, or beyond the range: the field shows the value in
    // force.
    entry->setText(QString::number(slider->value()));
}
