/*
 * Lays the text out with Qt in the tooltip's font and joins the resulting lines with newlines, so
 * the breaks are fixed before the tooltip sees them.
 */
#include "window/tooltip_text.h"

#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

QString tooltip_text(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Trimming drops the space a line was broken at.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}
