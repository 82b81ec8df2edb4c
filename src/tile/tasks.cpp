#include "tile/tasks.h"

#include <QPainterPath>
#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/log_macros.h"
#include "common/report_failure.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/card_layout.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

namespace {

Tasks::EditorOpener& editor_opener() {
    static Tasks::EditorOpener* opener = new Tasks::EditorOpener;
    return *opener;
}

Tasks::DeleteAsker& delete_asker() {
    static Tasks::DeleteAsker* asker = new Tasks::DeleteAsker;
    return *asker;
}

// A stored record this list can count and draw: six texts, a date that parses
// and a count that is a decimal integer. Anything else (only a file changed by
// other means holds one) is logged by its key and left alone.
std::optional<TaskRecord> drawable(const StoredEntry& entry, const Logger& logger) {
    const char* fault = nullptr;
    std::optional<TaskRecord> record;
    try {
        record = TaskRecord::from_value(entry.value());
        if (!record)
            fault = "not a list of six texts";
        else if (!parse_date(record->date))
            fault = "its date does not parse";
        else if (!parse_count(record->count))
            fault = "its day count is not an integer";
    } catch (const DecodeError&) {
        fault = "its value cannot be decoded";
    }
    if (!fault) return record;
    TLOG_ERROR(logger, "skipping the stored schedule '{}': {}", entry.key, fault);
    return std::nullopt;
}

QFont card_font(const QStringList& families, std::int64_t points, QFont::Weight weight) {
    QFont font;
    font.setFamilies(families);
    font.setPointSize(static_cast<int>(std::max<std::int64_t>(1, points)));
    font.setWeight(weight);
    return font;
}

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

}  // namespace

Tasks::Tasks(Tile* owner, NowFn now)
    : pre_window(owner), mydb_dict(owner->mydb_dict), mysetting_dict(owner->mysetting_dict), now_(std::move(now)) {
    init_update_time();
}

void Tasks::set_editor_opener(EditorOpener opener) { editor_opener() = std::move(opener); }

void Tasks::init_update_time() {
    // The listing is a snapshot: each entry is visited once although every one
    // is rewritten, and rewriting in visiting order keeps the store order.
    for (const StoredEntry& entry : mydb_dict->items()) {
        std::optional<TaskRecord> record = drawable(entry, pre_window->logger);
        if (!record) continue;
        record->count = std::to_string(day_count(*parse_date(record->date), now_()));
        mydb_dict->set(entry.key, record->to_value());
    }
}

void Tasks::show_all() {
    const Logger& logger = pre_window->logger;
    KeyValueStore& settings = *mysetting_dict;
    const std::int64_t radius = read_int(settings, key::task_radius, logger);
    const Quad task_geometry = read_quad(settings, key::task_geometry, logger);
    const Quad tile_geometry = read_quad(settings, key::tile_geometry, logger);
    const std::int64_t time_scale = read_int(settings, key::time_scale, logger);
    const std::int64_t title_scale = read_int(settings, key::title_scale, logger);
    const std::int64_t count_scale = read_int(settings, key::count_scale, logger);
    // Read once per redraw rather than once per card: nothing can change it
    // in between.
    const std::string mode = read_text(settings, key::mode, logger);

    const CardGeometry g{static_cast<int>(task_geometry[0]), static_cast<int>(task_geometry[1]),
                         static_cast<int>(task_geometry[2]), static_cast<int>(task_geometry[3])};
    TileCanvas* canvas = pre_window->canvas;
    canvas->clear();

    std::vector<TaskRecord> records;
    for (const StoredEntry& entry : mydb_dict->items())
        if (auto record = drawable(entry, logger)) records.push_back(std::move(*record));
    sort_by_day_count(records);

    const QStringList yahei{QStringLiteral("microsoft yahei"), QStringLiteral("WenQuanYi Micro Hei")};
    // Where "Times" itself is missing, its usual stand-ins before the CJK fallback.
    const QStringList times{QStringLiteral("Times"), QStringLiteral("Nimbus Roman"), QStringLiteral("Liberation Serif"),
                            QStringLiteral("WenQuanYi Micro Hei")};
    const QFont title_font = card_font(yahei, title_scale, QFont::Normal);
    const QFont time_font = card_font(times, time_scale, QFont::Normal);
    const QFont count_font = card_font(yahei, count_scale, QFont::Bold);

    double task_y = g.my;
    for (const TaskRecord& record : records) {
        add_task(record, task_y, g, static_cast<double>(radius), mode, title_font, time_font, count_font);
        task_y += g.h + g.my;
    }
    // Sized once, to the final size: the only one anyone would see.
    const SizeI size = tile_size(g, records.size());
    apply_geometry(pre_window, size.width, size.height, static_cast<double>(tile_geometry[2]),
                   static_cast<double>(tile_geometry[3]));
    // The stored place suited the stored size, not necessarily this one.
    pre_window->keep_in_view();
}

void Tasks::add_task(const TaskRecord& record, double t, const CardGeometry& g, double radius, const std::string& mode,
                     const QFont& title_font, const QFont& time_font, const QFont& count_font) {
    TileCanvas* canvas = pre_window->canvas;
    const CardAnchors at = card_anchors(g, t);
    const QColor text_color(QString::fromStdString(record.text_color));
    const QString count =
        QString::fromStdString(display_count(mode, *parse_count(record.count))) + QStringLiteral("天");

    // Outlined in the default card colour whatever the record's own fill.
    canvas->add_shape(card_path(g, t, radius), QColor(QString::fromStdString(record.card_color)),
                      QColor(QString::fromLatin1(kCardColor)), 1, record.tag);
    canvas->add_text({at.name.x, at.name.y}, TextAnchor::NorthWest, QString::fromStdString(record.name), title_font,
                     text_color, Qt::AlignLeft, record.tag);
    canvas->add_text({at.date.x, at.date.y}, TextAnchor::SouthWest, QString::fromStdString(record.date), time_font,
                     text_color, Qt::AlignLeft, record.tag);
    canvas->add_text({at.count.x, at.count.y}, TextAnchor::East, count, count_font, text_color, Qt::AlignRight,
                     record.tag);
    const std::string tag = record.tag;
    // Runs from an event: a store that fails (busy past its time-out) is
    // reported, and the tile goes on.
    canvas->bind_double_click(
        tag, [this, tag] { report_failure(pre_window->logger, "修改日程", [&] { double_click(tag); }); });
}

void Tasks::refresh_tasks() {
    pre_window->canvas->clear();
    show_all();
}

void Tasks::add_one(const TaskRecord& record) { mydb_dict->set(record.name, record.to_value()); }

void Tasks::del_one(const std::string& name) { mydb_dict->remove(name); }

void Tasks::del_all() {
    pre_window->canvas->clear();
    mydb_dict->clear();
}

std::optional<TaskRecord> Tasks::find_by_tag(const std::string& tag) const {
    for (const StoredEntry& entry : mydb_dict->items()) {
        std::optional<TaskRecord> record;
        try {
            record = TaskRecord::from_value(entry.value());
        } catch (const DecodeError&) {
            continue;
        }
        if (record && record->tag == tag) return record;
    }
    return std::nullopt;
}

void Tasks::double_click(const std::string& tag) {
    if (const auto record = find_by_tag(tag)) {
        if (const auto& opener = editor_opener()) opener(pre_window, *record);
        return;
    }
    std::cout << "no!" << tag << std::endl;
}

void Tasks::set_delete_asker(DeleteAsker asker) { delete_asker() = std::move(asker); }

void Tasks::ask_delete(const std::string& tag) {
    const auto record = find_by_tag(tag);
    if (!record) throw std::runtime_error("no stored schedule is drawn with the tag " + tag);
    if (const auto& asker = delete_asker()) asker(pre_window, *record);
}
