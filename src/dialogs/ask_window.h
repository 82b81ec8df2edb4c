#pragma once
// The yes-or-no dialogs: a question above "确认" and "取消". AskDelWindow
// deletes every schedule, AskResetWindow restores the default settings and
// ends the program, AskOverwriteWindow lets the task editor replace another
// schedule of the same name, AskDelOneWindow deletes one schedule (the Delete
// key on a card). Cancel, or the title-bar close button, changes
// nothing.

#include <QPointer>
#include <functional>
#include <string>

#include "window/custom_window.h"

class QFrame;
class QLabel;
class QPushButton;
class Tasks;
class Tile;

class AskWindow : public CustomWindow {
    Q_OBJECT
public:
    AskWindow(const QString& question, const WindowOptions& options);

    // "确认": the dialog's own action. A failure leaves the dialog open.
    virtual void ok() = 0;
    // "取消": closes the dialog.
    void cancel();

    QFrame* frame_top = nullptr;
    QFrame* frame_bottom = nullptr;
    QLabel* label = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;
};

class AskDelWindow : public AskWindow {
    Q_OBJECT
public:
    AskDelWindow(Tile* pre_window, const WindowOptions& options);
    // del_all, refresh_tasks, close.
    void ok() override;

private:
    QPointer<Tile> tile_;
};

class AskResetWindow : public AskWindow {
    Q_OBJECT
public:
    // reset and exit are the controller's.
    AskResetWindow(CustomWindow* pre_window, std::function<void()> reset, std::function<void()> exit,
                   const WindowOptions& options);
    // reset, close, exit. A failing reset leaves the program running.
    void ok() override;

private:
    std::function<void()> reset_;
    std::function<void()> exit_;
};

class AskOverwriteWindow : public AskWindow {
    Q_OBJECT
public:
    AskOverwriteWindow(std::function<void()> overwrite, const WindowOptions& options);
    // overwrite, close.
    void ok() override;

private:
    std::function<void()> overwrite_;
};

class AskDelOneWindow : public AskWindow {
    Q_OBJECT
public:
    // Opens with the focus on "取消": a stray key deletes nothing.
    AskDelOneWindow(Tile* pre_window, const std::string& name, const WindowOptions& options);
    // del_one, refresh_tasks, close. Fails (the dialog stays) when the
    // schedule is no longer stored.
    void ok() override;

private:
    QPointer<Tile> tile_;
    std::string name_;
};
