#pragma once
// A labelled slider of the Control tab: label, slider and a four-character
// entry sharing one integer value. Only the user's slider moves run the
// callback; set_value and typing into the entry move the slider silently.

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

    int get_value() const;
    void set_value(int value);

    QLabel* label = nullptr;
    QSlider* slider = nullptr;
    QLineEdit* entry = nullptr;

private:
    void on_slider_moved(int value);
    void on_entry_edited(const QString& text);

    Command command_;
};
