// One-line fields and number boxes for screen readers: every question about
// their text has an answer, also at and past the ends of the text (Qt's own
// answer for the word at the end never comes), and the fields still read,
// name and edit as Qt's own interface has them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QDateTimeEdit>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

enum class Field { Edit, Password, Spin, Date };
enum class Ask { At, Before, After };

struct UnitCase {
    Field field;
    const char* text;  // UTF-8; a Spin's value, a Date's yyyy-MM-dd
    QAccessible::TextBoundaryType boundary;
    Ask ask;
    int offset;
    const char* want;  // the unit's text
    int start;         // where it lies; -1: anywhere within the text
    int end;
};

constexpr auto W = QAccessible::WordBoundary;
constexpr auto S = QAccessible::SentenceBoundary;
constexpr auto C = QAccessible::CharBoundary;
constexpr auto L = QAccessible::LineBoundary;
constexpr auto At = Ask::At;
constexpr auto Before = Ask::Before;
constexpr auto After = Ask::After;

const UnitCase kUnitCases[] = {
    // Nothing to read.
    {Field::Edit, "", W, At, 0, "", 0, 0},
    {Field::Edit, "", S, Before, 0, "", 0, 0},
    {Field::Edit, "", S, After, 0, "", 0, 0},
    // One character: at its end, the word before it.
    {Field::Edit, "a", W, At, 1, "", 1, 1},
    {Field::Edit, "a", W, At, 0, "a", 0, 1},
    {Field::Edit, "a", S, Before, 1, "a", 0, 1},
    {Field::Edit, "a", C, After, 0, "", 1, 1},
    // Words; at the end and at the last character.
    {Field::Edit, "hello world", W, At, 11, "", 11, 11},
    {Field::Edit, "hello world", W, Before, 11, "world", 6, 11},
    {Field::Edit, "hello world", W, After, 11, "", 11, 11},
    {Field::Edit, "hello world", W, At, 10, "world", 6, 11},
    {Field::Edit, "hello world", W, After, 10, "", 11, 11},
    {Field::Edit, "hello world", W, After, 0, " ", 5, 6},
    {Field::Edit, "hello world", S, At, 11, "", 11, 11},
    {Field::Edit, "hello world", S, At, 10, "hello world", 0, 11},
    // Spaces at the end.
    {Field::Edit, "hello  ", W, At, 7, "", 7, 7},
    {Field::Edit, "hello  ", W, At, 6, "  ", 5, 7},
    {Field::Edit, "hello  ", S, Before, 7, "hello  ", 0, 7},
    {Field::Edit, "hello  ", S, At, 6, "hello  ", 0, 7},
    // Chinese: one character a word.
    {Field::Edit, "考试倒计时", W, At, 5, "", 5, 5},
    {Field::Edit, "考试倒计时", W, Before, 5, "时", 4, 5},
    {Field::Edit, "考试倒计时", W, At, 2, "倒", 2, 3},
    {Field::Edit, "考试倒计时。明天", S, At, 8, "", 8, 8},
    {Field::Edit, "考试倒计时。明天", S, Before, 8, "明天", 6, 8},
    // Sentences.
    {Field::Edit, "One. Two.", S, At, 0, "One. ", 0, 5},
    {Field::Edit, "One. Two.", S, After, 0, "Two.", 5, 9},
    {Field::Edit, "One. Two.", S, At, 9, "", 9, 9},
    // Past either end, and the bridges' -1 (the end) and -2 (the caret,
    // at the end after setText).
    {Field::Edit, "hello", W, At, 99, "", 5, 5},
    {Field::Edit, "hello", W, Before, 99, "hello", 0, 5},
    {Field::Edit, "hello", S, After, 99, "", 5, 5},
    {Field::Edit, "hello", W, At, -5, "hello", 0, 5},
    {Field::Edit, "hello", W, Before, -5, "", 0, 0},
    {Field::Edit, "hello", W, At, -1, "", 5, 5},
    {Field::Edit, "hello", S, At, -2, "", 5, 5},
    {Field::Edit, "hello", W, Before, -2, "hello", 0, 5},
    // A line edit is one line.
    {Field::Edit, "hello world", L, At, 11, "hello world", 0, 11},
    {Field::Edit, "hello world", L, Before, 3, "", -1, -1},
    // A password field tells nothing.
    {Field::Password, "secret", W, At, 6, "", -1, -1},
    {Field::Password, "secret", S, Before, 6, "", -1, -1},
    // Number boxes read their line edit: a QSpinBox, and a date box (any
    // other QAbstractSpinBox).
    {Field::Spin, "12", W, At, 2, "", 2, 2},
    {Field::Spin, "12", W, Before, 2, "12", 0, 2},
    {Field::Spin, "12", S, After, 1, "", 2, 2},
    {Field::Date, "2027-01-01", W, At, 10, "", 10, 10},
    {Field::Date, "2027-01-01", S, Before, 10, "2027-01-01", 0, 10},
};

std::unique_ptr<QWidget> make_field(const UnitCase& c) {
    const QString text = QString::fromUtf8(c.text);
    switch (c.field) {
        case Field::Edit:
        case Field::Password: {
            auto edit = std::make_unique<QLineEdit>();
            if (c.field == Field::Password) edit->setEchoMode(QLineEdit::Password);
            edit->setText(text);
            return edit;
        }
        case Field::Spin: {
            auto box = std::make_unique<QSpinBox>();
            box->setRange(0, 99);
            box->setValue(text.toInt());
            return box;
        }
        case Field::Date: {
            auto box = std::make_unique<QDateTimeEdit>();
            box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            box->setDate(QDate::fromString(text, Qt::ISODate));
            return box;
        }
    }
    return nullptr;
}

QString ask(QAccessibleTextInterface* t, const UnitCase& c, int* start, int* end) {
    switch (c.ask) {
        case Ask::At:
            return t->textAtOffset(c.offset, c.boundary, start, end);
        case Ask::Before:
            return t->textBeforeOffset(c.offset, c.boundary, start, end);
        case Ask::After:
            return t->textAfterOffset(c.offset, c.boundary, start, end);
    }
    return {};
}

constexpr unsigned kAnswerSeconds = 20;

void no_answer(int) {
    static const char message[] = "  no answer within the alarm's time\n";
    [[maybe_unused]] const auto written = write(2, message, sizeof message - 1);
    std::_Exit(2);
}

// Runs in a child process: a question that never returns ends it by the
// alarm, so the failure names the row and the suite goes on. Exits 0 when
// every row gave its answer.
[[noreturn]] void ask_every_row() {
    std::signal(SIGALRM, no_answer);
    int failures = 0;
    for (std::size_t i = 0; i < std::size(kUnitCases); ++i) {
        const UnitCase& c = kUnitCases[i];
        std::fprintf(stderr, "row %zu: \"%s\" boundary %d ask %d offset %d\n", i, c.text, static_cast<int>(c.boundary),
                     static_cast<int>(c.ask), c.offset);
        const std::unique_ptr<QWidget> field = make_field(c);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field.get());
        QAccessibleTextInterface* t = iface ? iface->textInterface() : nullptr;
        if (!t) {
            std::fprintf(stderr, "  no text interface\n");
            ++failures;
            continue;
        }
        alarm(kAnswerSeconds);
        int start = -7, end = -7;
        const QString got = ask(t, c, &start, &end);
        const int count = t->characterCount();
        alarm(0);
        const bool span_ok = c.start == -1 ? (start == -1 && end == -1) || (0 <= start && start <= end && end <= count)
                                           : start == c.start && end == c.end;
        if (got != QString::fromUtf8(c.want) || !span_ok || (start >= 0 && got != t->text(start, end))) {
            std::fprintf(stderr, "  got \"%s\" [%d, %d), want \"%s\" [%d, %d)\n", got.toUtf8().constData(), start, end,
                         c.want, c.start, c.end);
            ++failures;
        }
    }
    std::fflush(stderr);
    std::_Exit(failures == 0 ? 0 : 1);
}

TEST(LineEditAccess, EveryQuestionAboutTheTextIsAnswered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ask_every_row(), ::testing::ExitedWithCode(0), "");
}

// What Qt's own interface gives, kept: role, name from the buddy label,
// value (stars for a password), state, and edits as if typed.
TEST(LineEditAccess, FieldsReadNameAndEditAsBefore) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("名称"), &window);
    auto* name = new QLineEdit(&window);
    label->setBuddy(name);
    auto* number = new QLineEdit(&window);
    number->setAccessibleName(QStringLiteral("边距"));
    number->setValidator(new QIntValidator(0, 99, number));
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    auto* box = new QSpinBox(&window);
    box->setRange(0, 19);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(name), static_cast<QWidget*>(number),
                       static_cast<QWidget*>(password), static_cast<QWidget*>(box)})
        layout->addWidget(w);
    window.show();

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("名称"));
    ASSERT_NE(a->editableTextInterface(), nullptr);
    a->editableTextInterface()->insertText(0, QStringLiteral("考试"));
    a->editableTextInterface()->insertText(99, QStringLiteral("日"));
    EXPECT_EQ(name->text(), QStringLiteral("考试日"));
    a->editableTextInterface()->replaceText(0, 2, QStringLiteral("期末"));
    a->editableTextInterface()->deleteText(2, 3);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("期末"));
    a->textInterface()->setSelection(0, 1, 2);
    int s = 0, e = 0;
    a->textInterface()->selection(0, &s, &e);
    EXPECT_EQ(std::make_pair(s, e), std::make_pair(1, 2));
    // The characters lie left to right inside the field, and each point
    // inside one leads back to it.
    const QRect first = a->textInterface()->characterRect(0);
    const QRect second = a->textInterface()->characterRect(1);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LT(first.left(), second.left());
    EXPECT_TRUE(a->rect().contains(second.center()));
    EXPECT_EQ(a->textInterface()->offsetAtPoint(first.center() - QPoint(first.width() / 4, 0)), 0);
    EXPECT_TRUE(a->textInterface()->characterRect(2).isEmpty());
    name->setReadOnly(true);
    EXPECT_TRUE(a->state().readOnly);
    a->editableTextInterface()->insertText(0, QStringLiteral("x"));
    a->setText(QAccessible::Value, QStringLiteral("x"));
    EXPECT_EQ(name->text(), QStringLiteral("期末"));

    // The validator holds: a letter never enters a number field.
    QAccessibleInterface* n = QAccessible::queryAccessibleInterface(number);
    EXPECT_EQ(n->text(QAccessible::Name), QStringLiteral("边距"));
    n->editableTextInterface()->insertText(0, QStringLiteral("12"));
    n->editableTextInterface()->insertText(1, QStringLiteral("x"));
    n->setText(QAccessible::Value, QStringLiteral("7a"));
    EXPECT_EQ(number->text(), QStringLiteral("12"));

    password->setText(QStringLiteral("secret"));
    QAccessibleInterface* p = QAccessible::queryAccessibleInterface(password);
    EXPECT_EQ(p->text(QAccessible::Value), QStringLiteral("******"));
    EXPECT_TRUE(p->state().passwordEdit);
    EXPECT_EQ(p->textInterface()->text(0, 6), QString());

    // The number box keeps its value and range, and its line edit no place
    // of its own.
    box->setValue(12);
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(box);
    EXPECT_EQ(b->role(), QAccessible::SpinBox);
    ASSERT_NE(b->valueInterface(), nullptr);
    EXPECT_EQ(b->valueInterface()->currentValue().toInt(), 12);
    EXPECT_EQ(b->valueInterface()->maximumValue().toInt(), 19);
    EXPECT_EQ(b->text(QAccessible::Value), QStringLiteral("12"));
    EXPECT_EQ(b->textInterface()->characterCount(), 2);
    for (int i = 0; i < b->childCount(); ++i) EXPECT_NE(b->child(i)->role(), QAccessible::EditableText) << i;
}

}  // namespace
