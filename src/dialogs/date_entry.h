#pragma once
// The editor's date field: a line edit with a button beside it that pops up a
// calendar. It starts with the given day and writes a picked day, both as
// yyyy-MM-dd; whatever the user types is kept as typed.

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

    QLineEdit* entry = nullptr;
    QToolButton* button = nullptr;
    QCalendarWidget* calendar = nullptr;  // a popup window, owned by this

private:
    QDate today_;
};
