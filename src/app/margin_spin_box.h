#pragma once
// The snapping-margin field: its arrows step through 0 to 19, but it takes any
// typed text and keeps it as typed; the text is read only when "更改" is pressed
// (parse_margin_length), so 25 or 3.7 typed by hand survive until then.

#include <QAbstractSpinBox>
#include <QString>
#include <optional>

// A whole number as it is (also below 0 or above 19), a decimal number
// truncated toward zero; nullopt for anything else or beyond int.
std::optional<int> parse_margin_length(const QString& text);

class MarginSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    static constexpr int kLowest = 0;
    static constexpr int kHighest = 19;

    explicit MarginSpinBox(QWidget* parent = nullptr);

    void set_value(long long value);
    void stepBy(int steps) override;
    QSize sizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;
};
