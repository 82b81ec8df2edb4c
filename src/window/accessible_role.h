#pragma once
// What a window is, for screen readers. Qt reports every plain QWidget
// window as a client area ("filler"); a widget given a role here is reported
// with that role instead (a dialog, an alert, the main frame). The role is a
// property read by an accessibility factory, so setting it costs nothing
// while no screen reader runs.

#include <QAccessible>

class QWidget;

// Must be called before the widget's accessible interface is first made
// (in its constructor, say).
void set_accessible_role(QWidget* widget, QAccessible::Role role);

// A widget that only holds others (a row of a group) or draws a line: a
// screen reader finds a plain container, or a separator, with no name of its
// own. (Qt names an unnamed child of a group box after the group, so every row
// of a group would repeat the group's title.)
void set_accessible_unnamed(QWidget* widget, QAccessible::Role role = QAccessible::Client);
