#pragma once
// The keys people expect in a dialog: Esc cancels (closes it), Return or Enter
// clicks the focused button, or, anywhere else in the dialog, its default
// button. Space on a focused button is Qt's own.

#include <QObject>
#include <functional>

class QAbstractButton;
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
