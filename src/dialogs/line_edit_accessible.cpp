#include "dialogs/line_edit_accessible.h"

#include <QAbstractSpinBox>
#include <QAccessibleWidget>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>
#include <algorithm>
#include <memory>

#include "dialogs/text_units.h"

namespace {

// Qt names the line edit inside a number box so; the box speaks for it.
const QLatin1String kSpinBoxEdit("qt_spinbox_lineedit");

class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(QString)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A password field's value is as many stars as it holds characters.
    QString text(QAccessible::Text t) const override {
        QString out;
        if (t == QAccessible::Value && edit()->echoMode() == QLineEdit::Normal)
            out = edit()->text();
        else if (t == QAccessible::Value && edit()->echoMode() != QLineEdit::NoEcho)
            out = QString(edit()->text().size(), QLatin1Char('*'));
        if (out.isEmpty()) out = QAccessibleWidget::text(t);
        if (out.isEmpty() && t == QAccessible::Description) out = edit()->placeholderText();
        return out;
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (edit()->isReadOnly() || !acceptable(text, true)) return;
        edit()->setText(text);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.readOnly = edit()->isReadOnly();
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }

    // The text interface. A password field gives none of its text.
    QString text(int startOffset, int endOffset) const override {
        if (!plain()) return QString();
        const int start = clamped(startOffset);
        const int end = endOffset < 0 ? characterCount() : clamped(endOffset);
        return end <= start ? QString() : edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(clamped(position)); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !edit()->hasSelectedText()) return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        const int start = clamped(startOffset);
        edit()->setSelection(start, clamped(endOffset) - start);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        return unit(0, offset, type, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        return unit(-1, offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        return unit(1, offset, type, startOffset, endOffset);
    }

    // Measured from the caret, whose place Qt reports with the field's
    // scrolling and alignment already applied.
    QRect characterRect(int offset) const override {
        const int at = clamped(offset);
        if (at >= characterCount()) return QRect();
        const QString shown = edit()->displayText();
        const QFontMetrics metrics(edit()->font());
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret.x() + metrics.horizontalAdvance(shown.left(at)) -
                      metrics.horizontalAdvance(shown.left(edit()->cursorPosition()));
        const QRect r(x, caret.y(), std::max(1, metrics.horizontalAdvance(shown.mid(at, 1))), caret.height());
        return QRect(edit()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = edit()->mapFromGlobal(point);
        if (!edit()->rect().contains(local)) return -1;
        return edit()->cursorPositionAt(local);
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = clamped(offset);
        return QString();
    }

    // The editable text interface: as if typed (the field's validator and
    // length limit hold); nothing in a read-only field.
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (edit()->isReadOnly()) return;
        const int start = clamped(startOffset);
        const int end = std::max(start, clamped(endOffset));
        if (!acceptable(edit()->text().replace(start, end - start, text), false)) return;
        if (end > start)
            edit()->setSelection(start, end - start);
        else
            edit()->setCursorPosition(start);
        edit()->insert(text);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    bool plain() const { return edit()->echoMode() == QLineEdit::Normal; }
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    bool acceptable(QString text, bool whole) const {
        const QValidator* validator = edit()->validator();
        if (!validator) return true;
        int pos = 0;
        const QValidator::State state = validator->validate(text, pos);
        return whole ? state == QValidator::Acceptable : state != QValidator::Invalid;
    }

    // where: -1 the unit before offset, 0 the one at it, 1 the one after.
    // Offset -1 is the end of the text and -2 the caret, as the bridges ask.
    QString unit(int where, int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const {
        const int size = characterCount();
        if (!plain()) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        if (offset == -2) offset = cursorPosition();
        if (offset == -1) offset = size;
        TextSpan span;
        QTextBoundaryFinder::BoundaryType cut = QTextBoundaryFinder::Word;
        switch (type) {
            case QAccessible::CharBoundary:
                cut = QTextBoundaryFinder::Grapheme;
                break;
            case QAccessible::WordBoundary:
                cut = QTextBoundaryFinder::Word;
                break;
            case QAccessible::SentenceBoundary:
                cut = QTextBoundaryFinder::Sentence;
                break;
            default:
                // One line, one paragraph: the whole text, with nothing before or
                // after it.
                span = where == 0 ? TextSpan{0, size} : where < 0 ? TextSpan{0, 0} : TextSpan{size, size};
                *startOffset = span.start;
                *endOffset = span.end;
                return text(span.start, span.end);
        }
        const QString all = edit()->text();
        span = where == 0  ? text_unit_at(all, cut, offset)
               : where < 0 ? text_unit_before(all, cut, offset)
                           : text_unit_after(all, cut, offset);
        *startOffset = span.start;
        *endOffset = span.end;
        return text(span.start, span.end);
    }
};

// A number box: its value and range, and its text through the line edit
// inside it (which has no place of its own among the box's children).
class SpinBoxAccessible : public QAccessibleWidget,
                          public QAccessibleValueInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit SpinBoxAccessible(QAbstractSpinBox* box) : QAccessibleWidget(box, QAccessible::SpinBox) {
        if (qobject_cast<QSpinBox*>(box)) addControllingSignal(QStringLiteral("valueChanged(int)"));
        if (qobject_cast<QDoubleSpinBox*>(box)) addControllingSignal(QStringLiteral("valueChanged(double)"));
        if (auto* inner = box->findChild<QLineEdit*>(kSpinBoxEdit, Qt::FindDirectChildrenOnly))
            edit_ = std::make_unique<LineEditAccessible>(inner);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        if (edit_ && type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (edit_ && type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            if (auto* d = qobject_cast<QDoubleSpinBox*>(box())) return d->textFromValue(d->value());
            return box()->text();
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return box()->property("value"); }
    void setCurrentValue(const QVariant& value) override { box()->setProperty("value", value); }
    QVariant maximumValue() const override { return box()->property("maximum"); }
    QVariant minimumValue() const override { return box()->property("minimum"); }
    QVariant minimumStepSize() const override { return box()->property("stepSize"); }

    void selection(int i, int* s, int* e) const override { edit_->selection(i, s, e); }
    int selectionCount() const override { return edit_->selectionCount(); }
    void addSelection(int s, int e) override { edit_->addSelection(s, e); }
    void removeSelection(int i) override { edit_->removeSelection(i); }
    void setSelection(int i, int s, int e) override { edit_->setSelection(i, s, e); }
    int cursorPosition() const override { return edit_->cursorPosition(); }
    void setCursorPosition(int p) override { edit_->setCursorPosition(p); }
    QString text(int s, int e) const override { return edit_->text(s, e); }
    QString textBeforeOffset(int o, QAccessible::TextBoundaryType t, int* s, int* e) const override {
        return edit_->textBeforeOffset(o, t, s, e);
    }
    QString textAfterOffset(int o, QAccessible::TextBoundaryType t, int* s, int* e) const override {
        return edit_->textAfterOffset(o, t, s, e);
    }
    QString textAtOffset(int o, QAccessible::TextBoundaryType t, int* s, int* e) const override {
        return edit_->textAtOffset(o, t, s, e);
    }
    int characterCount() const override { return edit_->characterCount(); }
    QRect characterRect(int o) const override { return edit_->characterRect(o); }
    int offsetAtPoint(const QPoint& p) const override { return edit_->offsetAtPoint(p); }
    void scrollToSubstring(int s, int e) override { edit_->scrollToSubstring(s, e); }
    QString attributes(int o, int* s, int* e) const override { return edit_->attributes(o, s, e); }
    void deleteText(int s, int e) override { edit_->deleteText(s, e); }
    void insertText(int o, const QString& t) override { edit_->insertText(o, t); }
    void replaceText(int s, int e, const QString& t) override { edit_->replaceText(s, e, t); }

private:
    QAbstractSpinBox* box() const { return static_cast<QAbstractSpinBox*>(widget()); }

    std::unique_ptr<LineEditAccessible> edit_;
};

// Asked with each class name from the most derived up: so every subclass of
// QLineEdit and QAbstractSpinBox without an interface of its own gets ours.
QAccessibleInterface* line_edit_factory(const QString& key, QObject* object) {
    if (key == QLatin1String("QLineEdit")) {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (!edit || edit->objectName() == kSpinBoxEdit) return nullptr;
        return new LineEditAccessible(edit);
    }
    if (key == QLatin1String("QAbstractSpinBox") || key == QLatin1String("QSpinBox") ||
        key == QLatin1String("QDoubleSpinBox")) {
        auto* box = qobject_cast<QAbstractSpinBox*>(object);
        return box ? new SpinBoxAccessible(box) : nullptr;
    }
    return nullptr;
}

}  // namespace

void install_line_edit_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(line_edit_factory);
}
