#include "app/scale_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

ScaleFrame::ScaleFrame(QWidget* parent, const QString& text, int value, int from, int to, Command command)
    : QFrame(parent), command_(std::move(command)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    label = new QLabel(text, this);
    row->addWidget(label);

    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(from, to);
    slider->setValue(value);
    row->addWidget(slider, 1);

    entry = new QLineEdit(QString::number(value), this);
    // Four digits wide (no scale goes past three), plus room for the frame.
    entry->setFixedWidth(entry->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 14);
    entry->setAlignment(Qt::AlignCenter);
    row->addWidget(entry);

    // valueChanged also fires for keyboard and wheel moves: all of them are the
    // user's. Moves made from code block the slider's signals.
    connect(slider, &QSlider::valueChanged, this, &ScaleFrame::on_slider_moved);
    connect(entry, &QLineEdit::textEdited, this, &ScaleFrame::on_entry_edited);
    // Leaving the entry shows the slider's value again if the text was not one.
    connect(entry, &QLineEdit::editingFinished, this, [this] { entry->setText(QString::number(slider->value())); });
}

int ScaleFrame::get_value() const { return slider->value(); }

void ScaleFrame::set_value(int value) {
    const QSignalBlocker block(slider);
    slider->setValue(value);
    entry->setText(QString::number(slider->value()));
}

void ScaleFrame::on_slider_moved(int value) {
    entry->setText(QString::number(value));
    if (command_) command_(value);
}

void ScaleFrame::on_entry_edited(const QString& text) {
    bool ok = false;
    double number = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) return;
    // Typing moves the slider but stores nothing: the next slider move does.
    const QSignalBlocker block(slider);
    slider->setValue(static_cast<int>(std::trunc(std::clamp<double>(number, slider->minimum(), slider->maximum()))));
}
