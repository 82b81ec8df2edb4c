#include "dialogs/date_entry.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

namespace {
constexpr const char* kDateForm = "yyyy-MM-dd";
}

DateEntry::DateEntry(QDate today, QWidget* parent) : QWidget(parent), today_(today) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    entry = new QLineEdit(today.toString(kDateForm), this);
    button = new QToolButton(this);
    button->setArrowType(Qt::DownArrow);
    button->setToolTip(QStringLiteral("选择日期"));
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(entry, 1);
    layout->addWidget(button);

    calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setGridVisible(true);
    calendar->hide();
    connect(button, &QToolButton::clicked, this, &DateEntry::show_calendar);
    connect(calendar, &QCalendarWidget::clicked, this, &DateEntry::pick);
    connect(calendar, &QCalendarWidget::activated, this, &DateEntry::pick);
}

QString DateEntry::text() const { return entry->text(); }

void DateEntry::set_text(const QString& text) { entry->setText(text); }

void DateEntry::show_calendar() {
    QDate shown = QDate::fromString(entry->text(), QStringLiteral("yyyy-M-d"));
    if (!shown.isValid()) shown = today_;
    calendar->setSelectedDate(shown);
    calendar->adjustSize();
    QPoint at = entry->mapToGlobal(QPoint(0, entry->height()));
    // Keep the popup on the screen when the editor sits near its bottom or right edge.
    if (const QScreen* screen = entry->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = calendar->sizeHint();
        if (at.y() + size.height() > area.bottom()) at.setY(entry->mapToGlobal(QPoint(0, 0)).y() - size.height());
        if (at.x() + size.width() > area.right()) at.setX(area.right() - size.width());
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
}
