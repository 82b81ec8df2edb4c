#pragma once
// The task editor: a small dialog that creates a schedule ("新建日程") or,
// opened on a stored record, changes or deletes it ("修改日程"). It stores
// through the tile's task list, which then redraws the tile. It opens with the
// focus in the name field; Return confirms, Esc closes. A failure is told in
// the dialog itself, which stays open with what was typed.

#include <QPointer>
#include <functional>
#include <optional>
#include <stdexcept>

#include "store/task_record.h"
#include "tile/repeat_rule.h"
#include "window/custom_window.h"

class AskOverwriteWindow;
class DateEntry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Tasks;
class Tile;

// The date field's text is not a date the task list can count.
class BadDateError : public std::invalid_argument {
public:
    explicit BadDateError(const std::string& text);
};

class NewTaskWindow : public CustomWindow {
    Q_OBJECT
public:
    // Edit mode exactly when value is given. now is the clock the day count
    // and the date field's first day are taken from.
    NewTaskWindow(Tile* pre_window, const WindowOptions& options, std::optional<TaskRecord> value = std::nullopt,
                  NowFn now = local_now);
    ~NewTaskWindow() override;

    // The name field's first focus gain: drops the prompt.
    void clear();
    // "确认": checks the date and stores the schedule. When the name belongs
    // to another stored schedule, asks first (overwrite_ask) and returns.
    // Throws BadDateError, MissingKeyError (edit mode: the schedule is gone)
    // or a store error; the dialog then stays open, nothing changed.
    void ok();
    // "删除" (edit mode): removes the schedule. Throws MissingKeyError when it
    // is no longer stored.
    void del_task();
    // "另存为新日程", offered when the edited schedule is gone: the editor
    // turns into a create editor with the fields as typed, and confirms.
    void save_as_new();
    // Runs a button's action; a failure is logged and shown in error_label.
    void attempt(const char* action, const std::function<void()>& f);
    // Shows text under the buttons (empty: hides it).
    void show_error(const QString& text);
    RepeatKind repeat_kind() const;

    QLineEdit* task_name_entry = nullptr;
    DateEntry* date_entry = nullptr;
    // "重复": 不重复, 每年（公历）, 每年（农历）, 不重复，过后计已过天数 (the
    // RepeatKind values in order), and beside it the lunar date the field's
    // date stands for while the lunar repeat is chosen.
    QComboBox* repeat_box = nullptr;
    QLabel* lunar_label = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* del_button = nullptr;       // edit mode only
    QLabel* error_label = nullptr;           // hidden until an action fails
    QPushButton* save_new_button = nullptr;  // shown when the edited schedule is gone
    int modify_flag = 0;
    std::optional<TaskRecord> value;
    // The pending same-name question, while it is open.
    QPointer<AskOverwriteWindow> overwrite_ask;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tasks& tasks();
    void require_still_stored();
    void save(const std::string& name, const std::string& date_text, const Date& date, RepeatKind kind);
    // The lunar label follows the date field and the repeat chosen.
    void show_lunar_date();
    // The outcome of the write a button queued: closes once it is committed;
    // a refusal redraws the tile (the store took the change back) and is
    // shown, the dialog staying open. The buttons wait meanwhile.
    std::function<void(std::exception_ptr)> when_stored(const char* action);
    void set_waiting(bool waiting);

    QPointer<Tile> tile_;
    NowFn now_;
    bool focused_once_ = false;
};
