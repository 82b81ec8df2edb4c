/*
 * Combines a line edit, a button and a popup calendar into one date field. The button and the keys
 * caught by the event filter lead to show_calendar, which reads the field's text to choose the day
 * to show. A chosen day comes back through pick, which writes it into the field. The text is the
 * only store of the date; the refused mark sits beside it and is cleared by the text's own change
 * signal.
 */
#include "dialogs/date_entry.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

#include "store/task_record.h"

namespace {
constexpr const char* kDateForm = "yyyy-MM-dd";
}

DateEntry::DateEntry(QDate today, QWidget* parent) : QWidget(parent), today_(today) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    entry = new QLineEdit(today.toString(kDateForm), this);
    entry->setAccessibleName(QStringLiteral("选择时间"));
    entry->installEventFilter(this);
    button = new QToolButton(this);
    button->setArrowType(Qt::DownArrow);
    button->setToolTip(QStringLiteral("选择日期"));
    button->setAccessibleName(QStringLiteral("打开日历"));
    button->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the whole widget lands in the line edit, so callers need not reach inside.
    setFocusProxy(entry);
    layout->addWidget(entry, 1);
    layout->addWidget(button);

    calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setGridVisible(true);
    calendar->hide();
    connect(button, &QToolButton::clicked, this, &DateEntry::show_calendar);
    connect(calendar, &QCalendarWidget::clicked, this, &DateEntry::pick);
    connect(calendar, &QCalendarWidget::activated, this, &DateEntry::pick);
    // Runs for typed, set and picked text alike, so pick and set_text need no clearing of their
    // own. The refused_ test comes first and spares parsing each keystroke while no mark is shown.
    connect(entry, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (refused_ && parse_date(text.toStdString())) set_refused(false, {});
    });
}

bool DateEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == entry && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys on the number pad carry an extra modifier; without masking it, Alt+Down from there
        // would not match.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Down && mods == Qt::AltModifier) ||
            (key->key() == Qt::Key_F4 && mods == Qt::NoModifier)) {
            show_calendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateEntry::refuse(const QString& reason) { set_refused(true, reason); }

// Sets and clears the mark through one path, so frame, tooltip, description and property cannot
// disagree. Clearing passes an empty reason, which empties the tooltip and description as well.
void DateEntry::set_refused(bool refused, const QString& reason) {
    refused_ = refused;
    entry->setStyleSheet(refused ? QStringLiteral("QLineEdit { border: 1px solid #d9534f; }") : QString());
    entry->setToolTip(reason);
    entry->setAccessibleDescription(reason);
    entry->setProperty("invalid", refused);
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(entry, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString DateEntry::text() const { return entry->text(); }

void DateEntry::set_text(const QString& text) { entry->setText(text); }

void DateEntry::show_calendar() {
    // Looser than the form written by pick: single-digit months and days are read too, so 2024-3-7
    // opens on 7 March 2024.
    QDate shown = QDate::fromString(entry->text(), QStringLiteral("yyyy-M-d"));
    if (!shown.isValid()) shown = today_;
    calendar->setSelectedDate(shown);
    calendar->adjustSize();
    QPoint at = entry->mapToGlobal(QPoint(0, entry->height()));
    // Keep the popup on the screen when the editor sits near its bottom or right edge.
    if (const QScreen* screen = entry->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = calendar->sizeHint();
        // Flips the popup above the field when it would pass the bottom. With the area ending at
        // 1079, a field at 1000 that is 30 high and a popup 200 high, 1030 + 200 is too low, so it
        // goes to 800.
        if (at.y() + size.height() > area.bottom()) at.setY(entry->mapToGlobal(QPoint(0, 0)).y() - size.height());
        if (at.x() + size.width() > area.right()) at.setX(area.right() - size.width());
        // The left and top limits come last, so on a screen smaller than the popup its top left
        // corner stays in view.
        at.setX(std::max(at.x(), area.left()));
        at.setY(std::max(at.y(), area.top()));
    }
    calendar->move(at);
    calendar->show();
    calendar->setFocus();
}

void DateEntry::pick(QDate day) {
    entry->setText(day.toString(kDateForm));
    calendar->hide();
    entry->setFocus(Qt::PopupFocusReason);
}
