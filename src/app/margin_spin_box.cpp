#include "app/margin_spin_box.h"

#include <QColor>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// As the editor's refused date field.
constexpr const char* kRefusedFrame = "#d9534f";
}  // namespace

std::optional<int> parse_margin_length(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong whole = t.toLongLong(&ok);
    if (ok) {
        if (whole < INT_MIN || whole > INT_MAX) return std::nullopt;
        return static_cast<int>(whole);
    }
    const double number = t.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    const double truncated = std::trunc(number);
    if (truncated < INT_MIN || truncated > INT_MAX) return std::nullopt;
    return static_cast<int>(truncated);
}

std::optional<int> typed_margin_length(const QString& text) {
    const QString t = text.trimmed();
    // Only ASCII digits and one decimal point: the conversions below would
    // also take signs, exponents and blanks inside.
    for (const QChar c : t) {
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('.')) return std::nullopt;
    }
    const auto value = parse_margin_length(t);
    if (!value || *value < MarginSpinBox::kLowest || *value > MarginSpinBox::kTypedHighest) return std::nullopt;
    return value;
}

// A plain QAbstractSpinBox has no value type of its own, so it never rewrites
// or rejects the typed text; the arrows are ours.
MarginSpinBox::MarginSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    set_value(kLowest);
    // Editing again takes the refusal away.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { set_refused(false); });
}

QString MarginSpinBox::range_text() {
    return QStringLiteral("贴边边距须为 %1 到 %2 之间的数（小数只取整数部分）").arg(kLowest).arg(kTypedHighest);
}

void MarginSpinBox::set_refused(bool refused) {
    if (refused == refused_) return;
    refused_ = refused;
    setToolTip(refused ? range_text() : QString());
    setAccessibleDescription(refused ? range_text() : QString());
    update();
}

// The editor's refusal look: a 1 px red frame over the field's own.
void MarginSpinBox::paintEvent(QPaintEvent* event) {
    QAbstractSpinBox::paintEvent(event);
    if (!refused_) return;
    QPainter painter(this);
    painter.setPen(QColor(kRefusedFrame));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MarginSpinBox::set_value(long long value) { lineEdit()->setText(QString::number(value)); }

int MarginSpinBox::shown_value() const { return parse_margin_length(text()).value_or(0); }

void MarginSpinBox::stepBy(int steps) {
    const int current = parse_margin_length(text()).value_or(kLowest - steps);
    const long long next = std::clamp<long long>(static_cast<long long>(current) + steps, kLowest, kHighest);
    set_value(next);
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled MarginSpinBox::stepEnabled() const {
    const auto value = parse_margin_length(text());
    if (!value) return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (*value < kHighest) enabled |= StepUpEnabled;
    if (*value > kLowest) enabled |= StepDownEnabled;
    return enabled;
}

QSize MarginSpinBox::sizeHint() const {
    QSize hint = QAbstractSpinBox::sizeHint();
    hint.setWidth(std::max(hint.width(), fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40));
    return hint;
}
