#pragma once
// The keys people expect in a dialog: Esc cancels (closes it), Return or Enter
// clicks the focused button, or, anywhere else in the dialog, its default
// button. Space on a focused button is Qt's own. And how a dialog tells a
// failure: in a label of its own.

#include <QObject>
#include <functional>

class QAbstractButton;
class QLabel;
class QString;
class QWidget;

class DialogKeys : public QObject {
public:
    // default_button may give null (no default at the moment); cancel defaults
    // to closing the window.
    DialogKeys(QWidget* window, std::function<QAbstractButton*()> default_button, std::function<void()> cancel = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<QAbstractButton*()> default_button_;
    std::function<void()> cancel_;
};

// Shows `text` in the dialog's message label (hides it when empty), names the
// label by it, grows the window to fit it and announces it to a listening
// screen reader.
void show_dialog_message(QWidget* window, QLabel* label, const QString& text);
