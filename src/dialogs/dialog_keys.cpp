/*
 * Gives a dialog its Esc and Return handling and its way of showing a message. The filter sits on
 * the window and sees a key press only after the focused control has passed it up, so a control
 * that uses Return itself keeps it. The button to click is worked out at each press, so a default
 * that changes while the dialog is open is respected.
 */
#include "dialogs/dialog_keys.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QWidget>

DialogKeys::DialogKeys(QWidget* window, std::function<QAbstractButton*()> default_button, std::function<void()> cancel)
    : QObject(window), window_(window), default_button_(std::move(default_button)), cancel_(std::move(cancel)) {
    // A key the focused control leaves alone travels up to the window, where
    // this filter sees it.
    window->installEventFilter(this);
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (cancel_)
            cancel_();
        else
            window_->close();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        QAbstractButton* target = nullptr;
        // A focused button of this window wins over the default one. If it is hidden or disabled
        // the key goes on unhandled; the default is not tried instead.
        if (auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            focused && window_->isAncestorOf(focused))
            target = focused;
        else if (default_button_)
            target = default_button_();
        if (target && target->isVisible() && target->isEnabled()) {
            target->click();
            return true;
        }
    }
    return false;
}

void show_dialog_message(QWidget* window, QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    // Room for the message: the window grows to fit it, never shrinks.
    if (QLayout* l = window->layout()) {
        // Brings the layout up to date with the new text before its height is asked for. If 300 is
        // wanted, a window 180 high grows to 300, while one 400 high stays as it is.
        l->activate();
        const int wanted = l->totalHeightForWidth(window->width());
        if (wanted > window->height()) window->resize(window->width(), wanted);
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}
