#pragma once
// A check button bound to an integer variable with its own on and off values
// (rounded corners are 25 and 0). set_value shows a value without running the
// handler; a click by the user sets the value and then runs it.

#include <QCheckBox>
#include <functional>

class CheckButton : public QCheckBox {
    Q_OBJECT
public:
    CheckButton(const QString& text, int on_value, int off_value, std::function<void()> command,
                QWidget* parent = nullptr);

    void set_command(std::function<void()> command) { command_ = std::move(command); }
    int value() const { return value_; }
    void set_value(int value);
    // Shows the value from before the user's last click again (its store
    // write failed).
    void undo() { set_value(before_); }

private:
    int on_;
    int off_;
    int value_ = 0;
    int before_ = 0;
    std::function<void()> command_;
};
