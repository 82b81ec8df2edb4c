/*
 * Ties a checkbox to two integers: a click saves the old value for undo(), takes the new one, then
 * runs the command, so the command already reads the new value().
 */
#include "app/check_button.h"

#include <QSignalBlocker>

CheckButton::CheckButton(const QString& text, int on_value, int off_value, std::function<void()> command,
                         QWidget* parent)
    : QCheckBox(text, parent), on_(on_value), off_(off_value), command_(std::move(command)) {
    set_value(off_value);
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        before_ = value_;
        value_ = checked ? on_ : off_;
        if (command_) command_();
    });
}

void CheckButton::set_value(int value) {
    // A value that is neither on nor off is kept as given but shows unchecked.
    value_ = value;
    const QSignalBlocker block(this);
    setChecked(value == on_);
}
