#pragma once
// The snapping-margin field: its arrows step through 0 to 19, and it keeps any
// typed text as typed; the text is read only when "更改" is pressed
// (typed_margin_length). Text that is refused then gets a red frame and a tip
// naming the range until the field is edited again.

#include <QAbstractSpinBox>
#include <QString>
#include <optional>

// A whole number as it is (also below 0 or above 19), a decimal number
// truncated toward zero; nullopt for anything else or beyond int. How a stored
// value shown in the field is read back.
std::optional<int> parse_margin_length(const QString& text);

// What "更改" takes: a number of ASCII digits from 0 to 9999, blanks around it
// allowed, a decimal truncated toward zero (3.7 is 3); beyond the arrows' 19
// as typed. nullopt for anything else.
std::optional<int> typed_margin_length(const QString& text);

class MarginSpinBox : public QAbstractSpinBox {
    Q_OBJECT
    // What a screen reader reports: the number shown (0 while the text is not
    // one) and the arrows' range.
    Q_PROPERTY(int value READ shown_value)
    Q_PROPERTY(int minimum READ minimum CONSTANT)
    Q_PROPERTY(int maximum READ maximum CONSTANT)
public:
    static constexpr int kLowest = 0;
    static constexpr int kHighest = 19;
    // A typed margin may go past the arrows, up to a margin no screen needs.
    static constexpr int kTypedHighest = 9999;

    explicit MarginSpinBox(QWidget* parent = nullptr);

    void set_value(long long value);
    // Shows (or takes away) the refusal: the red frame and the tip.
    void set_refused(bool refused);
    bool refused() const { return refused_; }
    static QString range_text();
    int shown_value() const;
    static int minimum() { return kLowest; }
    static int maximum() { return kHighest; }
    void stepBy(int steps) override;
    QSize sizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool refused_ = false;
};
