/*
 * Presents an HtmlTextView to assistive tools through Qt's accessibility interfaces.
 * document_factory makes a DocumentAccessible for the view, which answers questions about text,
 * caret, selection and lines from the live QTextDocument. It lists headings and links after the
 * widget's own children, as PartAccessible objects that hold just the view and an index.
 * document_parts scans the document anew for such questions, so the index alone ties a child to
 * its text. Offsets are document positions, and ranges exclude their end.
 */
#include "dialogs/html_text_accessible.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <vector>

#include "dialogs/html_text_view.h"
#include "dialogs/text_units.h"

namespace {

// A heading or a link of the document: where its text lies.
struct Part {
    QAccessible::Role role;
    int start = 0;
    int end = 0;
    QString text;
    QString href;
};

// Walks the blocks in document order, so an index names the same part only while the document
// stays the same. A heading comes before the links inside it, and such a link is listed as well as
// the heading.
std::vector<Part> document_parts(const QTextDocument* doc) {
    std::vector<Part> parts;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0 && !block.text().trimmed().isEmpty()) {
            // block.length() counts the paragraph separator, which the range leaves out: a heading
            // "Title" at position 10 has length 6 and gets 10 to 15.
            parts.push_back({QAccessible::Heading,
                             block.position(),
                             block.position() + block.length() - 1,
                             block.text().trimmed(),
                             {}});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // An anchor without an address is a named place, not a link to follow.
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            // One link may be cut into fragments of several formats.
            if (!parts.empty() && parts.back().role == QAccessible::Link && parts.back().end == fragment.position() &&
                parts.back().href == format.anchorHref()) {
                // Fragments at 5 to 8 and 8 to 12 with one address become a single link, 5 to 12.
                // Links in neighbouring paragraphs stay apart, as the separator between them takes
                // a position.
                parts.back().end += fragment.length();
                parts.back().text += fragment.text();
                continue;
            }
            parts.push_back({QAccessible::Link, fragment.position(), fragment.position() + fragment.length(),
                             fragment.text(), format.anchorHref()});
        }
    }
    return parts;
}

// The screen rectangle of the characters from start to end (one line's
// worth at least), through the view's viewport.
QRect text_rect(const HtmlTextView* view, int start, int end) {
    QTextCursor cursor(view->document());
    cursor.setPosition(start);
    // cursorRect gives a thin caret rectangle in viewport coordinates, so the box is the union of
    // the carets at both ends, then moved to screen coordinates.
    QRect r = view->cursorRect(cursor);
    cursor.setPosition(std::max(start, end));
    r = r.united(view->cursorRect(cursor));
    return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

class DocumentAccessible;

// One heading or link, by its place among the document's parts: read anew on
// every question, so it never holds a stale copy when the document changes.
class PartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PartAccessible(HtmlTextView* view, int index) : view_(view), index_(index) {}

    bool isValid() const override { return part().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const auto p = part();
        if (!p) return {};
        if (t == QAccessible::Name) return p->text;
        if (t == QAccessible::Value && p->role == QAccessible::Link) return p->href;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto p = part();
        return p ? text_rect(view_, p->start, p->end) : QRect();
    }
    QAccessible::Role role() const override {
        const auto p = part();
        return p ? p->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        const auto p = part();
        if (p && p->role == QAccessible::Link) s.linked = true;
        if (view_ && !view_->isVisible()) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        const auto p = part();
        // Headings offer no action. The cast matters because the class has two bases: the caller
        // treats the void pointer as the action interface, so it must point at that base.
        if (type == QAccessible::ActionInterface && p && p->role == QAccessible::Link)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        const auto p = part();
        if (name != pressAction() || !p || p->role != QAccessible::Link) return;
        // Goes through the view's own link handler, so an address that a click would not open is
        // not opened here either.
        view_->follow_link(QUrl(p->href));
    }

private:
    std::optional<Part> part() const {
        if (!view_) return std::nullopt;
        std::vector<Part> parts = document_parts(view_->document());
        // An index past the end can come up in normal use: a client may keep the interface after a
        // document with fewer parts is loaded. The interface then reports itself invalid.
        if (index_ < 0 || index_ >= static_cast<int>(parts.size())) return std::nullopt;
        return std::move(parts[index_]);
    }

    QPointer<HtmlTextView> view_;
    int index_;
};

class DocumentAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DocumentAccessible(HtmlTextView* view) : QAccessibleWidget(view, QAccessible::Document) {}
    ~DocumentAccessible() override {
        // The cache owns the part interfaces, so they are removed from it by id rather than
        // deleted directly.
        for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString();
        return QAccessibleWidget::text(t);
    }

    // The widget's own children (its viewport and scroll bars), then the
    // headings and links.
    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(document_parts(doc()).size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        const int part = index - own;
        if (part >= static_cast<int>(document_parts(doc()).size())) return nullptr;
        // One interface per place, made when first asked for and kept (the
        // cache owns it) until the view goes.
        while (static_cast<int>(ids_.size()) <= part) {
            // Fills every place up to the one asked for, so that ids_[i] is the interface for part
            // i: asking first for part 2 makes 0, 1 and 2.
            auto* item = new PartAccessible(view(), static_cast<int>(ids_.size()));
            ids_.push_back(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(ids_[part]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searches just the interfaces made so far. A part kept from a longer document, whose
        // place is no longer filled, gets -1.
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return i < document_parts(doc()).size() ? QAccessibleWidget::childCount() + static_cast<int>(i) : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

    // Selection: the view's one selection.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const QTextCursor c = view()->textCursor();
        if (selectionIndex != 0 || !c.hasSelection()) {
            *startOffset = *endOffset = 0;
            return;
        }
        *startOffset = c.selectionStart();
        *endOffset = c.selectionEnd();
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex != 0) return;
        QTextCursor c = view()->textCursor();
        // textCursor() returns a copy, so the change takes effect when it is set back. The caret
        // stays where it was.
        c.clearSelection();
        view()->setTextCursor(c);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) return;
        QTextCursor c(doc());
        // The first call puts the anchor at startOffset and the second moves just the caret, which
        // ends at endOffset.
        c.setPosition(clamped(startOffset));
        c.setPosition(clamped(endOffset), QTextCursor::KeepAnchor);
        view()->setTextCursor(c);
    }

    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c(doc());
        c.setPosition(clamped(position));
        view()->setTextCursor(c);
    }

    QString text(int startOffset, int endOffset) const override {
        const int start = clamped(startOffset);
        const int end = endOffset < 0 ? characterCount() : clamped(endOffset);
        if (end <= start) return QString();
        // Document positions can index the plain text, since toPlainText writes one line feed for
        // each paragraph separator between blocks.
        return doc()->toPlainText().mid(start, end - start);
    }
    // Leaves out the final paragraph separator, which QTextDocument counts even without text, so
    // an empty document gives 0.
    int characterCount() const override { return std::max(0, doc()->characterCount() - 1); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        // Checked first: Qt's own word and sentence search never ends when
        // asked at the end of the text.
        if (offset >= characterCount() && type != QAccessible::NoBoundary) {
            // The caret after the last character is on the last line.
            if (type == QAccessible::LineBoundary && characterCount() > 0) {
                line_at(characterCount() - 1, startOffset, endOffset);
                return text(*startOffset, *endOffset);
            }
            *startOffset = *endOffset = characterCount();
            return QString();
        }
        if (!own_boundary(type)) return QAccessibleTextInterface::textAtOffset(offset, type, startOffset, endOffset);
        unit_at(type, offset, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        if (!own_boundary(type))
            return QAccessibleTextInterface::textBeforeOffset(offset, type, startOffset, endOffset);
        int start = characterCount(), end = characterCount();
        if (offset < characterCount()) unit_at(type, offset, &start, &end);
        if (start == 0) {
            *startOffset = *endOffset = 0;
            return QString();
        }
        unit_at(type, start - 1, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        if (!own_boundary(type)) return QAccessibleTextInterface::textAfterOffset(offset, type, startOffset, endOffset);
        int start = 0, end = characterCount();
        if (offset < characterCount()) unit_at(type, offset, &start, &end);
        if (end >= characterCount()) {
            *startOffset = *endOffset = characterCount();
            return QString();
        }
        unit_at(type, end, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }

    QRect characterRect(int offset) const override {
        const int at = clamped(offset);
        QTextCursor c(doc());
        c.setPosition(at);
        // The caret rectangle gives place and height. Its width is replaced by the character's
        // advance, or by one pixel at a line feed and at the end of the text, where there is
        // nothing to measure.
        QRect r = view()->cursorRect(c);
        const QString ch = text(at, at + 1);
        r.setWidth(
            ch.isEmpty() || ch == QLatin1String("\n") ? 1 : QFontMetrics(c.charFormat().font()).horizontalAdvance(ch));
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->viewport()->mapFromGlobal(point);
        // cursorForPosition returns the nearest position even for a point beyond the text, so
        // points off the viewport are turned away first.
        if (!view()->viewport()->rect().contains(local)) return -1;
        return view()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        QTextCursor c(doc());
        // The anchor goes to the end and the caret to the start, so ensureCursorVisible scrolls to
        // the beginning of the range. The range is left selected.
        c.setPosition(clamped(endIndex));
        c.setPosition(clamped(startIndex), QTextCursor::KeepAnchor);
        view()->setTextCursor(c);
        view()->ensureCursorVisible();
    }
    // The run of one character format: its weight, so headings and bold
    // text tell, and links.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        // Until a fragment matches, the answer is the one character at offset with no attributes.
        // A paragraph's line feed gets this, as it belongs to no fragment.
        const int at = clamped(offset);
        *startOffset = at;
        *endOffset = std::min(at + 1, characterCount());
        const QTextBlock block = doc()->findBlock(at);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (at < f.position() || at >= f.position() + f.length()) continue;
            *startOffset = f.position();
            *endOffset = f.position() + f.length();
            const QTextCharFormat format = f.charFormat();
            QString out = QStringLiteral("font-weight:%1;").arg(format.font().bold() ? 700 : 400);
            if (format.isAnchor()) out += QStringLiteral("link:true;");
            return out;
        }
        return QString();
    }

private:
    HtmlTextView* view() const { return static_cast<HtmlTextView*>(widget()); }
    QTextDocument* doc() const { return view()->document(); }
    // The upper limit is characterCount() itself, not the last character, because a caret may
    // stand after the text.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // Lines as the view wraps them, and words as Unicode cuts them (one
    // Chinese character each, where Qt's own cut only at spaces); the other
    // boundaries are Qt's, over the whole text.
    static bool own_boundary(QAccessible::TextBoundaryType type) {
        return type == QAccessible::LineBoundary || type == QAccessible::WordBoundary;
    }
    void unit_at(QAccessible::TextBoundaryType type, int offset, int* start, int* end) const {
        if (type == QAccessible::LineBoundary)
            line_at(offset, start, end);
        else
            word_at(offset, start, end);
    }

    // The word (or the run of spaces or the mark) holding offset, within its
    // paragraph; the paragraph's line feed is a unit of its own.
    void word_at(int offset, int* start, int* end) const {
        const int at = clamped(offset);
        const QTextBlock block = doc()->findBlock(at);
        const QString paragraph = block.text();
        const int in = at - block.position();
        // In a paragraph "Hello" at position 10, followed by another, offset 15 is the line feed
        // and gives 15 to 16. At the end of the text the range is empty.
        if (in >= paragraph.size()) {
            *start = at;
            *end = std::min(at + 1, characterCount());
            return;
        }
        // The span counts from the start of the paragraph, so it is shifted by the block's
        // position: 2 to 5 in a block at 10 becomes 12 to 15.
        const TextSpan word = text_unit_at(paragraph, QTextBoundaryFinder::Word, in);
        *start = block.position() + word.start;
        *end = block.position() + word.end;
    }

    // The wrapped line holding offset: from its first character to the one
    // after its last, the paragraph's line feed included.
    void line_at(int offset, int* start, int* end) const {
        const int at = clamped(offset);
        const QTextBlock block = doc()->findBlock(at);
        const QTextLayout* layout = block.layout();
        *start = block.position();
        *end = std::min(block.position() + block.length(), characterCount());
        // A block without laid-out lines answers with the whole paragraph, set above.
        if (!layout || layout->lineCount() == 0) return;
        const QTextLine line = layout->lineForTextPosition(at - block.position());
        if (!line.isValid()) return;
        *start = block.position() + line.textStart();
        // The last line keeps the paragraph's end and with it the line feed. A block at 100 with
        // length 31, followed by another and wrapped after 18 characters, gives 100 to 118 and 118
        // to 131.
        if (line.lineNumber() < layout->lineCount() - 1) *end = *start + line.textLength();
    }

    // Mutable because child() is const yet adds to it on demand.
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* document_factory(const QString& key, QObject* object) {
    // Qt passes a class name as key, so the string must change with the class if that is renamed.
    // Null leaves other classes to Qt's other factories.
    if (key == QLatin1String("HtmlTextView")) return new DocumentAccessible(static_cast<HtmlTextView*>(object));
    return nullptr;
}

}  // namespace

void install_document_accessibility() {
    // Each HtmlTextView constructor calls this, so the flag lets only the first one register the
    // factory.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(document_factory);
}
