#include "tile/tasks.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/log_macros.h"
#include "common/report_failure.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_store.h"
#include "store/value_codec.h"
#include "tile/card_layout.h"
#include "tile/card_painter.h"
#include "tile/repeat_rules.h"
#include "tile/task_order.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

Tasks::Tasks(Tile* owner, NowFn now, bool count_days)
    : pre_window(owner),
      mydb_dict(owner->mydb_dict),
      mysetting_dict(owner->mysetting_dict),
      order_(*mydb_dict, owner->logger),
      writer_(*mydb_dict, owner->repeats, owner->logger, std::move(now), owner) {
    if (!count_days) return;
    try {
        init_update_time();
    } catch (const CountRewriteError& e) {
        rewrite_failure = e.what();
        report_failure_text(pre_window->logger, "更新日程天数", rewrite_failure);
    }
}

void Tasks::init_update_time() { writer_.init_update_time(); }

AdvanceFn Tasks::advance_by_rules() const { return writer_.advance_by_rules(); }

std::vector<TaskRecord> Tasks::ordered_records() const {
    std::vector<TaskRecord> records;
    for (const StoredEntry& entry : mydb_dict->items())
        if (auto record = drawable_record(entry, pre_window->logger)) records.push_back(std::move(*record));
    sort_by_day_count(records);
    return records;
}

void Tasks::show_all() {
    const Logger& logger = pre_window->logger;
    KeyValueStore& settings = *mysetting_dict;
    const std::int64_t radius = read_int(settings, key::task_radius, logger);
    const Quad task_geometry = read_quad(settings, key::task_geometry, logger);
    const Quad tile_geometry = read_quad(settings, key::tile_geometry, logger);
    // Held to the sliders' ranges: a damaged store draws like the nearest
    // setting instead of freezing the program on a giant font.
    const int time_scale = held_font_size(read_int(settings, key::time_scale, logger), 20);
    const int title_scale = held_font_size(read_int(settings, key::title_scale, logger), 20);
    const int count_scale = held_font_size(read_int(settings, key::count_scale, logger), 30);
    // Read once per redraw rather than once per card: nothing can change it
    // in between.
    const std::string mode = read_text(settings, key::mode, logger);

    const CardGeometry g = held_card_geometry(task_geometry[0], task_geometry[1], task_geometry[2], task_geometry[3]);
    TileCanvas* canvas = pre_window->canvas;
    canvas->clear();

    order_.update();

    // The tile is never higher than the work area it stands on: the nearest
    // cards that fit, and a line with the number of the others.
    const std::vector<Rect> areas = work_areas();
    const Rect before = held_tile_geometry(tile_geometry, areas);
    const SizeI one = tile_size(g, 1);
    const Rect* area = home_area({before.x, before.y, one.width, one.height}, areas);
    const MoreLine more = more_line(g);
    const Rows rows = rows_that_fit(g, order_.size(), area ? area->height : one.height * 10, more.height);
    const std::vector<TaskRecord> records = order_.first(rows.cards);

    QStringList counts, dates;
    for (const TaskRecord& record : records) {
        const RepeatKind kind = pre_window->repeats ? pre_window->repeats->kind(record.name) : RepeatKind::none;
        counts << QString::fromStdString(count_text(mode, *parse_count(record.count), kind));
        dates << QString::fromStdString(record.date);
    }
    CardPainter painter(*canvas, g, static_cast<double>(radius), title_scale, time_scale, count_scale, counts, dates);
    double task_y = g.my;
    for (std::size_t i = 0; i < records.size(); ++i) {
        painter.draw_card(records[i], counts[static_cast<qsizetype>(i)], task_y);
        const std::string tag = records[i].tag;
        // Runs from an event: a store that fails (busy past its time-out) is
        // reported, and the tile goes on.
        canvas->bind_double_click(
            tag, [this, tag] { report_failure(pre_window->logger, "修改日程", [&] { double_click(tag); }); });
        task_y += g.h + g.my;
    }
    if (rows.more) {
        painter.draw_more_line(more, rows.total - rows.cards, task_y);
        // The way to the schedules left out: a click, or Return on the line.
        Tile* tile = pre_window;
        const auto all_tasks = [tile] { emit tile->all_tasks_requested(); };
        canvas->bind_click(kMoreTag, all_tasks);
        canvas->bind_double_click(kMoreTag, all_tasks);
    }
    // Sized once, to the final size: the only one anyone would see.
    const SizeI size = tile_size(g, rows.cards, rows.more ? more.height : 0);
    apply_geometry(pre_window, size.width, size.height, before.x, before.y);
    // The stored place suited the stored size, not necessarily this one.
    pre_window->keep_in_view(before);
    emit pre_window->tasks_redrawn();
}

void Tasks::refresh_tasks() {
    pre_window->canvas->clear();
    show_all();
}

void Tasks::add_one(const TaskRecord& record) { writer_.add_one(record); }

void Tasks::del_one(const std::string& name) { writer_.del_one(name); }

void Tasks::rename_one(const std::string& old_name, const TaskRecord& record, KeyValueStore::Done done) {
    writer_.rename_one(old_name, record, std::move(done));
}

void Tasks::del_all() {
    pre_window->canvas->clear();
    writer_.del_all();
}

KeyValueStore::Done Tasks::after_commit(std::function<void()> action, KeyValueStore::Done then) {
    return writer_.after_commit(std::move(action), std::move(then));
}

void Tasks::forget_rules_of(const std::optional<std::string>& name) { writer_.forget_rules_of(name); }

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
        emit pre_window->edit_requested(*record);
        return;
    }
    std::cout << "no!" << tag << std::endl;
}

void Tasks::ask_delete(const std::string& tag) {
    const auto record = find_by_tag(tag);
    if (!record) throw std::runtime_error("no stored schedule is drawn with the tag " + tag);
    emit pre_window->delete_requested(*record);
}
