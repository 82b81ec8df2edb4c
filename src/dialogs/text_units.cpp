/*
 * Cuts text into units with a fresh QTextBoundaryFinder for each lookup; the units before and
 * after are found by asking text_unit_at again, just before the current unit's start or at its
 * end.
 */
#include "dialogs/text_units.h"

#include <algorithm>

TextSpan text_unit_at(const QString& text, QTextBoundaryFinder::BoundaryType type, int offset) {
    const int size = static_cast<int>(text.size());
    const int at = std::clamp(offset, 0, size);
    if (at >= size) return {size, size};
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(at);
    // An offset on a boundary starts its own unit: for words in "ab cd", offset 3 gives {3, 5},
    // and so does 4 after stepping back.
    const int from = finder.isAtBoundary() ? at : static_cast<int>(finder.toPreviousBoundary());
    finder.setPosition(std::max(from, 0));
    const int to = static_cast<int>(finder.toNextBoundary());
    return {std::max(from, 0), to < 0 ? size : std::min(to, size)};
}

TextSpan text_unit_before(const QString& text, QTextBoundaryFinder::BoundaryType type, int offset) {
    const TextSpan here = text_unit_at(text, type, offset);
    if (here.start <= 0) return {0, 0};
    return text_unit_at(text, type, here.start - 1);
}

TextSpan text_unit_after(const QString& text, QTextBoundaryFinder::BoundaryType type, int offset) {
    const int size = static_cast<int>(text.size());
    const TextSpan here = text_unit_at(text, type, offset);
    if (here.end >= size) return {size, size};
    return text_unit_at(text, type, here.end);
}
