/*
 * Fits the fonts to a card once, on construction, then draws each card as a closed outline with
 * three texts placed at anchors worked out from its top edge. The constructor shrinks in a fixed
 * order: name and date font together for the height, then the count font, then the date font again
 * for the width, since the date's room depends on the final count width. Drawing leaves these
 * fonts alone and cuts only the name. The line for left-out schedules brings its own font and
 * height, worked out by more_line from the same geometry.
 */
#include "tile/card_painter.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "tile/tile_canvas.h"

namespace {

// Room left between the name or the date and the count.
constexpr double kTextGap = 4;

const QStringList& yahei() {
    static const QStringList families{QStringLiteral("microsoft yahei"), QStringLiteral("WenQuanYi Micro Hei")};
    return families;
}

// Where "Times" itself is missing, its usual stand-ins before the CJK fallback.
const QStringList& times() {
    static const QStringList families{QStringLiteral("Times"), QStringLiteral("Nimbus Roman"),
                                      QStringLiteral("Liberation Serif"), QStringLiteral("WenQuanYi Micro Hei")};
    return families;
}

// Qt takes no point size of zero or less, so smaller values are raised to 1.
QFont card_font(const QStringList& families, std::int64_t points, QFont::Weight weight) {
    QFont font;
    font.setFamilies(families);
    font.setPointSize(static_cast<int>(std::max<std::int64_t>(1, points)));
    font.setWeight(weight);
    return font;
}

// Works on a copy. The floor of 1 point is also what the fitting loops test for: at that size they
// stop, fitted or not.
QFont sized(QFont font, double points) {
    font.setPointSizeF(std::max(1.0, points));
    return font;
}

// Straight segments become lines, the others quadratic curves with one control point. Each starts
// where the last one ended, so the segments must be added in order.
QPainterPath card_path(const CardGeometry& g, double t, double radius) {
    const auto points = corner_points(g.mx, t, g.mx + g.w, t + g.h, radius);
    const Outline outline = smooth_closed({points.begin(), points.end()});
    QPainterPath path;
    path.moveTo(outline.start.x, outline.start.y);
    for (const OutlineSegment& s : outline.segments) {
        if (s.straight)
            path.lineTo(s.end.x, s.end.y);
        else
            path.quadTo(s.control.x, s.control.y, s.end.x, s.end.y);
    }
    path.closeSubpath();
    return path;
}

// An empty list gives 0.
double widest(const QFont& font, const QStringList& texts) {
    const QFontMetricsF fm(font);
    double w = 0;
    for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t));
    return w;
}

}  // namespace

MoreLine more_line(const CardGeometry& g) {
    MoreLine line{card_font(yahei(), 10, QFont::Normal), 0};
    line.height = static_cast<int>(std::ceil(QFontMetricsF(line.font).height())) + 6;
    if (line.height > g.h) {
        // The 6 added to the height is padding and does not scale, so it is taken off both sides
        // first: a card height of 20 against a line of 26 gives 14 / 20, and 10 points become 7. A
        // card of 6 or less gives a factor of zero or below, which sized() turns into 1 point.
        line.font = sized(line.font, line.font.pointSizeF() * (g.h - 6) / (line.height - 6));
        line.height = g.h;
    }
    return line;
}

CardPainter::CardPainter(TileCanvas& canvas, const CardGeometry& g, double radius, int title_scale, int time_scale,
                         int count_scale, const QStringList& counts, const QStringList& dates)
    : canvas_(canvas),
      g_(g),
      radius_(radius),
      title_(card_font(yahei(), title_scale, QFont::Normal)),
      time_(card_font(times(), time_scale, QFont::Normal)),
      count_(card_font(yahei(), count_scale, QFont::Bold)) {
    const CardAnchors at = card_anchors(g, 0);
    // The name hangs from its top and the date stands on its bottom, so this distance must hold
    // both line heights. Only differences between anchors are used here, so the card's top can be
    // 0.
    const double span = at.date.y - at.name.y;
    for (int i = 0; i < 20; ++i) {
        const double need = QFontMetricsF(title_).height() + QFontMetricsF(time_).height();
        if (need <= span || (title_.pointSizeF() <= 1 && time_.pointSizeF() <= 1)) break;
        // With a span of 40 and a need of 50, both fonts go to 0.8 of their size and keep their
        // proportion. Font heights do not follow the point size exactly, hence the new measurement
        // each round; the cap of 0.97 keeps a near fit from creeping.
        const double k = std::min(0.97, span / need);
        title_ = sized(title_, title_.pointSizeF() * k);
        time_ = sized(time_, time_.pointSizeF() * k);
    }
    const double text_width = at.count.x - at.name.x;
    // Measured once per size tried: measuring a text is most of the cost.
    double count_width = widest(count_, counts);
    for (int i = 0; i < 20; ++i) {
        // The tighter of the two limits wins, and 1 means that both are met. With a text width of
        // 200 and a widest count of 125, the second is 100 / 125 = 0.8.
        const double k = std::min({1.0, g.h / QFontMetricsF(count_).height(), text_width / 2 / count_width});
        if (k >= 1 || count_.pointSizeF() <= 1) break;
        count_ = sized(count_, count_.pointSizeF() * std::min(0.97, k));
        count_width = widest(count_, counts);
    }
    // Must follow the count loop, as it uses the final count width. A negative room gives a
    // negative factor below, which ends at 1 point.
    const double date_room = text_width - count_width - kTextGap;
    for (int i = 0; i < 20; ++i) {
        const double w = widest(time_, dates);
        if (w <= date_room || time_.pointSizeF() <= 1) break;
        time_ = sized(time_, time_.pointSizeF() * std::min(0.97, date_room / w));
    }
}

void CardPainter::draw_card(const TaskRecord& record, const QString& count, double t) {
    const CardAnchors at = card_anchors(g_, t);
    const QColor text_color(QString::fromStdString(record.text_color));

    // Outlined in the default card colour whatever the record's own fill.
    canvas_.add_shape(card_path(g_, t, radius_), QColor(QString::fromStdString(record.card_color)),
                      QColor(QString::fromLatin1(kCardColor)), 1, record.tag);
    // One line, cut with "…" before the count (the stored name stays whole).
    const double count_left = at.count.x - QFontMetricsF(count_).horizontalAdvance(count);
    const QString whole = QString::fromStdString(card_name(record.name));
    // The room ends at this card's own count, not at the widest one measured in the constructor,
    // so a short count leaves more of the name.
    const QString name = QFontMetricsF(title_).elidedText(whole, Qt::ElideRight, count_left - kTextGap - at.name.x);
    // A cut name keeps its whole text for the tooltip and the screen reader.
    canvas_.add_text({at.name.x, at.name.y}, TextAnchor::NorthWest, name, title_, text_color, Qt::AlignLeft, record.tag,
                     name == whole ? QString() : whole);
    canvas_.add_text({at.date.x, at.date.y}, TextAnchor::SouthWest, QString::fromStdString(record.date), time_,
                     text_color, Qt::AlignLeft, record.tag);
    canvas_.add_text({at.count.x, at.count.y}, TextAnchor::East, count, count_, text_color, Qt::AlignRight, record.tag);
}

void CardPainter::draw_more_line(const MoreLine& line, std::size_t left_out, double t) {
    const QString text = QStringLiteral("还有 %1 个日程").arg(static_cast<qulonglong>(left_out));
    // Only the height differs from a card, so the line keeps the cards' left edge and width. The
    // radius is held to half the height, since larger corners would overlap: a height of 20 allows
    // at most 10.
    CardGeometry box = g_;
    box.h = line.height;
    // White on the default card colour, whatever shows through the tile.
    canvas_.add_shape(card_path(box, t, std::min(radius_, line.height / 2.0)), QColor(QString::fromLatin1(kCardColor)),
                      QColor(QString::fromLatin1(kCardColor)), 1, kMoreTag);
    const QFontMetricsF fm(line.font);
    // Centred by hand, because the anchor is the text's top left corner: a text 120 wide on a card
    // of 200 starts 40 from its left edge.
    canvas_.add_text({g_.mx + (g_.w - fm.horizontalAdvance(text)) / 2, t + (line.height - fm.height()) / 2},
                     TextAnchor::NorthWest, text, line.font, QColor(Qt::white), Qt::AlignLeft, kMoreTag);
}
