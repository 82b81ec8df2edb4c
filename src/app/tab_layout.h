#pragma once
// Layout pieces the four tabs of the main window share.

#include <QString>

class QFrame;
class QVBoxLayout;
class QWidget;

// A tab's column of titled groups. Between two groups the larger of their
// paddings applies, not the sum, and the last group's lower padding gives way
// to the stretch below it: so every tab fits the 499 x 466 window.
class TabColumn {
public:
    explicit TabColumn(QWidget* tab);

    // A group with `above` and `below` pixels around it; returns its layout.
    QVBoxLayout* add_group(const QString& title, int above, int below);

    void finish();

private:
    QWidget* tab_;
    QVBoxLayout* column_;
    int pending_ = 0;
};

// One control of a group, with `pad` pixels above and below it.
void add_padded(QVBoxLayout* inner, QWidget* widget, int pad);

// A thin sunken line between two parts of a group.
QFrame* separator(QWidget* parent);
