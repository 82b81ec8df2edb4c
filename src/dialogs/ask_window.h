#pragma once
// The yes-or-no dialogs: a question above "确认" and "取消". AskDelWindow
// deletes every schedule, AskResetWindow restores the default settings and
// ends the program, AskOverwriteWindow lets the task editor replace another
// schedule of the same name, AskDelOneWindow deletes one schedule (the Delete
// key on a card), AskRestoreWindow repairs a damaged store from its copy. Cancel, the title-bar close button or Esc
// changes nothing. They open with the focus on "取消", so that a stray Return or Space throws nothing away. A failed
// action is told in the dialog itself, which stays open.

#include <QPointer>
#include <exception>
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
    // What the "确认" button runs: ok, and on a failure the log record and
    // the failure's text in error_label.
    void confirm();
    // Shows text under the question (empty: hides it).
    void show_error(const QString& text);

    QFrame* frame_top = nullptr;
    QFrame* frame_bottom = nullptr;
    QLabel* label = nullptr;
    QLabel* error_label = nullptr;  // hidden until an action fails
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;

protected:
    // The text shown for a failure of ok.
    virtual QString failure_text(const std::exception& e) const;
    // For an action whose outcome comes later (a store write, committed by the
    // store's worker): "确认" is disabled meanwhile and the GUI goes on. Once
    // it is done the dialog closes and `after` runs; a refusal is shown in the
    // dialog, which stays, and `refused` runs.
    std::function<void(std::exception_ptr)> when_done(std::function<void()> after = {},
                                                      std::function<void()> refused = {});
};

class AskDelWindow : public AskWindow {
    Q_OBJECT
public:
    AskDelWindow(Tile* pre_window, const WindowOptions& options);
    // Empties the task store, then redraws the tile and closes. When the
    // store refuses, nothing was removed and the tile is left as it is.
    void ok() override;

protected:
    QString failure_text(const std::exception& e) const override;

private:
    QPointer<Tile> tile_;
};

class AskResetWindow : public AskWindow {
    Q_OBJECT
public:
    // reset and exit are the controller's.
    // reset runs on a thread of its own (it writes both files), so the
    // dialog and the other windows go on meanwhile.
    AskResetWindow(CustomWindow* pre_window, std::function<void()> reset, std::function<void()> exit,
                   const WindowOptions& options);
    // reset, close, exit. A failing reset leaves the program running.
    void ok() override;

protected:
    QString failure_text(const std::exception& e) const override;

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

// A store file failed its check at start: offers to put its newest good copy
// in its place. `answer` hears once whether the user accepted ("确认") or not
// (cancel, Esc, the close button).
class AskRestoreWindow : public AskWindow {
    Q_OBJECT
public:
    AskRestoreWindow(const QString& question, std::function<void(bool)> answer, const WindowOptions& options);
    ~AskRestoreWindow() override;
    void ok() override;

private:
    std::function<void(bool)> answer_;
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
