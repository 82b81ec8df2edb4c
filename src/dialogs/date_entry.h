#pragma once
// The editor's date field: a line edit with a button beside it that pops up a
// calendar. It starts with the given day and writes a picked day, both as
// yyyy-MM-dd; whatever the user types is kept as typed. Alt+Down or F4 in the
// field opens the calendar, as does the button, which the Tab key reaches.

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

class DateEntry : public QWidget {
    Q_OBJECT
public:
    DateEntry(QDate today, QWidget* parent = nullptr);

    QString text() const;
    void set_text(const QString& text);

    // Opens the calendar under the field, on the field's date if it reads as
    // one, otherwise on the day the entry was created with.
    void show_calendar();
    // What a click on a day in the calendar does.
    void pick(QDate day);

    // Marks the text as refused: a red frame, the reason as tooltip and as the
    // field's accessible description, and the property "invalid". All of it
    // goes as soon as the text reads as a date, typed or picked.
    void refuse(const QString& reason);
    bool refused() const { return refused_; }

    QLineEdit* entry = nullptr;
    QToolButton* button = nullptr;
    QCalendarWidget* calendar = nullptr;  // a popup window, owned by this

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_refused(bool refused, const QString& reason);

    QDate today_;
    bool refused_ = false;
};
