#pragma once
// Where a screen reader's characters, words and sentences begin and end in a
// plain text: Unicode's cuts (one Chinese character per word, where Qt's own
// cut only at spaces), and never a step past either end of the text, where
// Qt's own search in 6.4 never ends.

#include <QString>
#include <QTextBoundaryFinder>

struct TextSpan {
    int start = 0;
    int end = 0;
};

// The unit holding offset (held within the text); the empty span at the end
// for an offset at or past it.
TextSpan text_unit_at(const QString& text, QTextBoundaryFinder::BoundaryType type, int offset);
// The unit before the one holding offset; the empty span at 0 when none is.
TextSpan text_unit_before(const QString& text, QTextBoundaryFinder::BoundaryType type, int offset);
// The unit after the one holding offset; the empty span at the end when none
// is.
TextSpan text_unit_after(const QString& text, QTextBoundaryFinder::BoundaryType type, int offset);
