#include "tile/tasks.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/gui_call.h"
#include "common/log_macros.h"
#include "common/report_failure.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_store.h"
#include "store/value_codec.h"
#include "tile/card_layout.h"
#include "tile/repeat_rules.h"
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

// Room left between the name or the date and the count.
constexpr double kTextGap = 4;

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

Tasks::Tasks(Tile* owner, NowFn now, bool count_days)
    : pre_window(owner), mydb_dict(owner->mydb_dict), mysetting_dict(owner->mysetting_dict), now_(std::move(now)) {
    if (!count_days) return;
    try {
        init_update_time();
    } catch (const CountRewriteError& e) {
        rewrite_failure = e.what();
        report_failure_text(pre_window->logger, "更新日程天数", rewrite_failure);
    }
}

void Tasks::set_editor_opener(EditorOpener opener) { editor_opener() = std::move(opener); }

void Tasks::init_update_time() {
    std::vector<Change> changes = day_count_changes(*mydb_dict, now_, pre_window->logger, advance_by_rules());
    if (changes.empty()) return;
    if (!mydb_dict->holds_rows()) {
        try {
            mydb_dict->write_now(std::move(changes));
        } catch (const std::exception& e) {
            throw CountRewriteError(e.what());
        }
        return;
    }
    // Shown at once; the worker commits it, and a refusal is reported.
    const Logger logger = pre_window->logger;
    mydb_dict->write(std::move(changes), [logger](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            report_failure_text(logger, "更新日程天数", e.what());
        }
    });
}

namespace {

QFont sized(QFont font, double points) {
    font.setPointSizeF(std::max(1.0, points));
    return font;
}

// The fonts of one redraw, shrunk where the card is too small for them (large
// fonts, a high font DPI): the name and the date share the height between
// the name's top and the date's bottom, the count stays inside the card's
// height and takes at most half of its width, and the date ends before the
// count begins. The card sizes stay as set.
struct CardFonts {
    QFont title, time, count;
};

CardFonts fitted_fonts(const CardGeometry& g, CardFonts f, const QStringList& counts, const QStringList& dates) {
    const auto widest = [](const QFont& font, const QStringList& texts) {
        const QFontMetricsF fm(font);
        double w = 0;
        for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t));
        return w;
    };
    const CardAnchors at = card_anchors(g, 0);
    const double span = at.date.y - at.name.y;
    for (int i = 0; i < 20; ++i) {
        const double need = QFontMetricsF(f.title).height() + QFontMetricsF(f.time).height();
        if (need <= span || (f.title.pointSizeF() <= 1 && f.time.pointSizeF() <= 1)) break;
        const double k = std::min(0.97, span / need);
        f.title = sized(f.title, f.title.pointSizeF() * k);
        f.time = sized(f.time, f.time.pointSizeF() * k);
    }
    const double text_width = at.count.x - at.name.x;
    for (int i = 0; i < 20; ++i) {
        const double k =
            std::min({1.0, g.h / QFontMetricsF(f.count).height(), text_width / 2 / widest(f.count, counts)});
        if (k >= 1 || f.count.pointSizeF() <= 1) break;
        f.count = sized(f.count, f.count.pointSizeF() * std::min(0.97, k));
    }
    const double date_room = text_width - widest(f.count, counts) - kTextGap;
    for (int i = 0; i < 20; ++i) {
        const double w = widest(f.time, dates);
        if (w <= date_room || f.time.pointSizeF() <= 1) break;
        f.time = sized(f.time, f.time.pointSizeF() * std::min(0.97, date_room / w));
    }
    return f;
}

}  // namespace

AdvanceFn Tasks::advance_by_rules() const {
    RepeatRules* rules = pre_window->repeats;
    if (!rules) return {};
    return [rules](TaskRecord& record, LocalTime now) { return rules->advance(record, now); };
}

std::vector<TaskRecord> Tasks::ordered_records() const {
    std::vector<TaskRecord> records;
    for (const StoredEntry& entry : mydb_dict->items())
        if (auto record = drawable_record(entry, pre_window->logger)) records.push_back(std::move(*record));
    sort_by_day_count(records);
    return records;
}

void Tasks::show_all() {
    const Logger& logger = pre_window->logger;
    // All settings in one listing: a read per key would wait on the store's
    // thread seven times. A key missing or of the wrong shape is read on its
    // own, which logs it and falls back to its default.
    KeyValueStore& settings = *mysetting_dict;
    std::map<std::string, Item> stored;
    for (const StoredEntry& entry : settings.items()) {
        try {
            Value value = entry.value();
            if (value.size() == 1) stored.emplace(entry.key, std::move(value[0]));
        } catch (const DecodeError&) {
        }
    }
    const auto setting = [&]<class T>(const char* name, T (*read)(KeyValueStore&, const std::string&, const Logger&)) {
        const auto it = stored.find(name);
        if (it != stored.end())
            if (const T* v = std::get_if<T>(&it->second)) return *v;
        return read(settings, name, logger);
    };
    const std::int64_t radius = setting(key::task_radius, read_int);
    const Quad task_geometry = setting(key::task_geometry, read_quad);
    const Quad tile_geometry = setting(key::tile_geometry, read_quad);
    // Held to the sliders' ranges: a damaged store draws like the nearest
    // setting instead of freezing the program on a giant font.
    const int time_scale = held_font_size(setting(key::time_scale, read_int), 20);
    const int title_scale = held_font_size(setting(key::title_scale, read_int), 20);
    const int count_scale = held_font_size(setting(key::count_scale, read_int), 30);
    // Read once per redraw rather than once per card: nothing can change it
    // in between.
    const std::string mode = setting(key::mode, read_text);

    const CardGeometry g = held_card_geometry(task_geometry[0], task_geometry[1], task_geometry[2], task_geometry[3]);
    TileCanvas* canvas = pre_window->canvas;
    canvas->clear();

    std::vector<TaskRecord> records = ordered_records();

    const QStringList yahei{QStringLiteral("microsoft yahei"), QStringLiteral("WenQuanYi Micro Hei")};
    // Where "Times" itself is missing, its usual stand-ins before the CJK fallback.
    const QStringList times{QStringLiteral("Times"), QStringLiteral("Nimbus Roman"), QStringLiteral("Liberation Serif"),
                            QStringLiteral("WenQuanYi Micro Hei")};

    // The tile is never higher than the work area it stands on: the nearest
    // cards that fit, and a line with the number of the others.
    const std::vector<Rect> areas = work_areas();
    const Rect before = held_tile_geometry(tile_geometry, areas);
    const SizeI one = tile_size(g, 1);
    const Rect* area = home_area({before.x, before.y, one.width, one.height}, areas);
    QFont more_font = card_font(yahei, 10, QFont::Normal);
    int more_height = static_cast<int>(std::ceil(QFontMetricsF(more_font).height())) + 6;
    if (more_height > g.h) {
        more_font = sized(more_font, more_font.pointSizeF() * (g.h - 6) / (more_height - 6));
        more_height = g.h;
    }
    const Rows rows = rows_that_fit(g, records.size(), area ? area->height : one.height * 10, more_height);
    records.resize(rows.cards);

    QStringList counts, dates;
    for (const TaskRecord& record : records) {
        const RepeatKind kind = pre_window->repeats ? pre_window->repeats->kind(record.name) : RepeatKind::none;
        counts << QString::fromStdString(count_text(mode, *parse_count(record.count), kind));
        dates << QString::fromStdString(record.date);
    }
    const CardFonts fonts =
        fitted_fonts(g,
                     {card_font(yahei, title_scale, QFont::Normal), card_font(times, time_scale, QFont::Normal),
                      card_font(yahei, count_scale, QFont::Bold)},
                     counts, dates);

    double task_y = g.my;
    for (std::size_t i = 0; i < records.size(); ++i) {
        add_task(records[i], counts[static_cast<qsizetype>(i)], task_y, g, static_cast<double>(radius), fonts.title,
                 fonts.time, fonts.count);
        task_y += g.h + g.my;
    }
    if (rows.more) {
        const QString text = QStringLiteral("还有 %1 个日程").arg(static_cast<qulonglong>(rows.total - rows.cards));
        CardGeometry line = g;
        line.h = more_height;
        // White on the default card colour, whatever shows through the tile.
        canvas->add_shape(card_path(line, task_y, std::min<double>(static_cast<double>(radius), more_height / 2.0)),
                          QColor(QString::fromLatin1(kCardColor)), QColor(QString::fromLatin1(kCardColor)), 1,
                          kMoreTag);
        const QFontMetricsF fm(more_font);
        canvas->add_text({g.mx + (g.w - fm.horizontalAdvance(text)) / 2, task_y + (more_height - fm.height()) / 2},
                         TextAnchor::NorthWest, text, more_font, QColor(Qt::white), Qt::AlignLeft, kMoreTag);
        // The way to the schedules left out: a click, or Return on the line.
        Tile* tile = pre_window;
        const auto all_tasks = [tile] { emit tile->all_tasks_requested(); };
        canvas->bind_click(kMoreTag, all_tasks);
        canvas->bind_double_click(kMoreTag, all_tasks);
    }
    // Sized once, to the final size: the only one anyone would see.
    const SizeI size = tile_size(g, rows.cards, rows.more ? more_height : 0);
    apply_geometry(pre_window, size.width, size.height, before.x, before.y);
    // The stored place suited the stored size, not necessarily this one.
    pre_window->keep_in_view(before);
    emit pre_window->tasks_redrawn();
}

void Tasks::add_task(const TaskRecord& record, const QString& count, double t, const CardGeometry& g, double radius,
                     const QFont& title_font, const QFont& time_font, const QFont& count_font) {
    TileCanvas* canvas = pre_window->canvas;
    const CardAnchors at = card_anchors(g, t);
    const QColor text_color(QString::fromStdString(record.text_color));

    // Outlined in the default card colour whatever the record's own fill.
    canvas->add_shape(card_path(g, t, radius), QColor(QString::fromStdString(record.card_color)),
                      QColor(QString::fromLatin1(kCardColor)), 1, record.tag);
    // One line, cut with "…" before the count (the stored name stays whole).
    const double count_left = at.count.x - QFontMetricsF(count_font).horizontalAdvance(count);
    const QString whole = QString::fromStdString(card_name(record.name));
    const QString name = QFontMetricsF(title_font).elidedText(whole, Qt::ElideRight, count_left - kTextGap - at.name.x);
    // A cut name keeps its whole text for the tooltip and the screen reader.
    canvas->add_text({at.name.x, at.name.y}, TextAnchor::NorthWest, name, title_font, text_color, Qt::AlignLeft,
                     record.tag, name == whole ? QString() : whole);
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

void Tasks::del_one(const std::string& name) {
    mydb_dict->remove(name);
    forget_rules_of(name);
}

void Tasks::rename_one(const std::string& old_name, const TaskRecord& record, KeyValueStore::Done done) {
    rename_record(*mydb_dict, old_name, record, std::move(done));
}

void Tasks::del_all() {
    pre_window->canvas->clear();
    mydb_dict->clear();
    forget_rules_of({});
}

KeyValueStore::Done Tasks::after_commit(std::function<void()> action, KeyValueStore::Done then) {
    auto committed = later_on_gui(pre_window, [action = std::move(action)](std::exception_ptr error) {
        if (!error) action();
    });
    return [committed, then = std::move(then)](std::exception_ptr error) {
        committed(error);
        if (then) then(error);
    };
}

void Tasks::forget_rules_of(const std::optional<std::string>& name) {
    // After the schedules: a rule left behind by a failure here repeats
    // nothing (no schedule has its name) and is dropped at the next start.
    if (RepeatRules* rules = pre_window->repeats)
        report_failure(pre_window->logger, "删除重复规则", [&] { name ? rules->erase(*name) : rules->clear(); });
}

std::optional<TaskRecord> Tasks::find_by_tag(const std::string& tag) const {
    for (const StoredEntry& entry : mydb_dict->items()) {
        std::optional<TaskRecord> record;
        try {
            record = TaskRecord::from_bytes(entry.bytes);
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
