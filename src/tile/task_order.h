#pragma once
// The schedules in the order the tile draws them (nearest first, equal day
// counts in store order), kept between redraws: the day count and the name of
// every drawable record, read again from the stored bytes only when the
// store's rows have changed. A redraw then decodes only the records it shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/log_fwd.h"
#include "store/task_record.h"

class KeyValueStore;

class TaskOrder {
public:
    TaskOrder(KeyValueStore& store, Logger logger);

    // Brought up to date with the store: one pass over its bytes when its
    // rows have changed since the last pass (at every call on a store that
    // does not hold its rows). A record that cannot be drawn is logged and
    // left out.
    void update();
    // The drawable records at the last update.
    std::size_t size() const { return keys_.size(); }
    // The first n of them in drawing order (all, when there are fewer),
    // decoded from the store. Only as many as asked for are put in order.
    std::vector<TaskRecord> first(std::size_t n);

private:
    KeyValueStore& store_;
    Logger logger_;
    bool read_ = false;
    std::uint64_t version_ = 0;      // the store's rows_version at the last pass
    std::vector<std::string> keys_;  // the drawable records' names, in store order
    // (day count, place in keys_): ordered by both, the drawing order, which
    // keeps store order among equal counts. Only the first sorted_ are in order.
    std::vector<std::pair<std::int64_t, std::uint32_t>> order_;
    std::size_t sorted_ = 0;
};
