#pragma once
// A labelled slider of the Control tab: label, slider and a four-character
// entry sharing one integer value. The user's slider moves run the callback,
// and so does a whole number typed into the entry, once taken (Return or
// leaving the field): it moves the slider, held to its range. set_value moves
// both silently.

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QSlider;

class ScaleFrame : public QFrame {
    Q_OBJECT
public:
    using Command = std::function<void(int)>;

    ScaleFrame(QWidget* parent, const QString& text, int value, int from, int to, Command command);

    void set_command(Command command) { command_ = std::move(command); }
    int get_value() const;
    void set_value(int value);
    // Shows the value from before the user's last move again (its store write
    // failed).
    void undo() { set_value(before_); }

    QLabel* label = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* entry = nullptr;

private:
    void on_slider_moved(int value);
    void take_entry();

    Command command_;
    int before_ = 0;  // what the slider showed before the move under way
};
