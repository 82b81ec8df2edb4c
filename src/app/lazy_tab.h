#pragma once
// A tab of the main window whose controls are made just before it is first
// shown: the window opens with only the page in front built, and the pages
// behind it cost nothing until the user turns to them. Until then the tab
// holds what its controls are to show, so the controller may fill it at any
// time.

#include <QWidget>

class LazyTab : public QWidget {
    Q_OBJECT
public:
    explicit LazyTab(QWidget* parent);

    // Makes the controls now if they are not made yet (before a screen reader
    // or a test looks for them).
    void build_now();
    bool built() const { return built_; }

    void setVisible(bool visible) override;

protected:
    // Makes the controls, showing the values held.
    virtual void build() = 0;

private:
    bool built_ = false;
};
