#pragma once
// What draws the schedules on the tile's canvas: the fonts of one redraw
// fitted to the card size, the card outline, one card (shape, name cut to fit,
// date, count) and the line of the schedules left out. It draws only; what a
// card does when clicked is bound by the list.

#include <QFont>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "store/task_record.h"
#include "tile/card_layout.h"

class TileCanvas;

// The line that tells how many schedules the tile leaves out: its font and
// height, held to the card's height.
struct MoreLine {
    QFont font;
    int height = 0;
};
MoreLine more_line(const CardGeometry& g);

class CardPainter {
public:
    // The fonts of one redraw at the stored sizes, shrunk where the card is
    // too small for them (large fonts, a high font DPI) or for the counts and
    // dates it will draw: the name and the date share the height between the
    // name's top and the date's bottom, the count stays inside the card's
    // height and takes at most half of its width, and the date ends before
    // the count begins. The card sizes stay as set.
    CardPainter(TileCanvas& canvas, const CardGeometry& g, double radius, int title_scale, int time_scale,
                int count_scale, const QStringList& counts, const QStringList& dates);

    // One card with its top edge at t: the shape, then the name, the date and
    // the count, all with the record's tag.
    void draw_card(const TaskRecord& record, const QString& count, double t);
    // The line of the schedules left out (left_out of them) at t, tagged kMoreTag.
    void draw_more_line(const MoreLine& line, std::size_t left_out, double t);

private:
    TileCanvas& canvas_;
    CardGeometry g_;
    double radius_;
    QFont title_, time_, count_;
};
