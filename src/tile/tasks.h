#pragma once
// The list of schedules as the tile shows them: draws one card per stored
// record on the tile's canvas, nearest date first, sizes the tile to fit, and
// is the one place through which schedules are added, removed and redrawn.
// Its rooms: TaskOrder holds and orders the records, TaskWriter writes them,
// CardPainter draws them.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/log_fwd.h"
#include "store/key_value_store.h"
#include "store/task_record.h"
#include "store/task_store.h"
#include "tile/card_layout.h"
#include "tile/task_order.h"
#include "tile/task_writer.h"

class Tile;
class TileCanvas;

class Tasks {
public:
    // Recomputes every stored day count (store order kept) unless count_days
    // is false (the loading thread has done it). Draws nothing. A store that
    // cannot be listed fails it; one whose counts cannot be stored does not:
    // the cards are drawn with the counts stored, the failure is logged and
    // kept in `rewrite_failure`.
    Tasks(Tile* owner, NowFn now = local_now, bool count_days = true);

    // Draws the cards, then tells the tile (tasks_redrawn): whoever lists the
    // schedules follows the same redraws.
    void show_all();
    void refresh_tasks();
    void add_one(const TaskRecord& record);
    // Deleting a schedule deletes its repeat rule too.
    void del_one(const std::string& name);
    void del_all();
    // Drops the repeat rule of a schedule that is gone (nullopt: every rule).
    void forget_rules_of(const std::optional<std::string>& name);
    // A write's outcome that first runs `action` on the GUI thread once the
    // write is committed (while the tile lives), then hands the outcome on to
    // `then`. For what follows a schedule's change: its repeat rule.
    KeyValueStore::Done after_commit(std::function<void()> action, KeyValueStore::Done then);
    // A schedule saved under a new name: the new record stored and the old one
    // removed in one transaction. `done` hears the outcome (on the store's
    // worker thread).
    void rename_one(const std::string& old_name, const TaskRecord& record, KeyValueStore::Done done = {});

    // The day-count pass: also run when the local date changes. A failed
    // write ends it with CountRewriteError.
    void init_update_time();

    // Every stored schedule the tile can draw, in the order it draws them:
    // nearest first, equal counts in store order.
    std::vector<TaskRecord> ordered_records() const;
    // The day-count pass's step for yearly schedules: by the tile's repeat
    // rules (none without them).
    AdvanceFn advance_by_rules() const;

    // A double-click on a card: the tile asks for the editor on the first
    // stored record with that tag (edit_requested).
    void double_click(const std::string& tag);
    // Delete on a card: the tile asks for the deletion of the first stored
    // record with that tag (delete_requested), which asks the user first.
    void ask_delete(const std::string& tag);

    // Why the day counts could not be stored at start; empty when they were.
    std::string rewrite_failure;

    Tile* pre_window;
    KeyValueStore* mydb_dict;
    KeyValueStore* mysetting_dict;

private:
    // The first stored record with that tag, in store order.
    std::optional<TaskRecord> find_by_tag(const std::string& tag) const;
    TaskOrder order_;
    TaskWriter writer_;
};
