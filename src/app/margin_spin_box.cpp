#include "app/margin_spin_box.h"

#include <QLineEdit>
#include <algorithm>
#include <climits>
#include <cmath>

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

// A plain QAbstractSpinBox has no value type of its own, so it never rewrites
// or rejects the typed text; the arrows are ours.
MarginSpinBox::MarginSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    set_value(kLowest);
}

void MarginSpinBox::set_value(long long value) { lineEdit()->setText(QString::number(value)); }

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
