#include "tile/task_order.h"

#include <algorithm>
#include <utility>

#include "store/key_value_store.h"
#include "store/task_store.h"
#include "store/value_codec.h"

TaskOrder::TaskOrder(KeyValueStore& store, Logger logger) : store_(store), logger_(std::move(logger)) {}

void TaskOrder::update() {
    const std::uint64_t version = store_.rows_version();
    if (read_ && version != 0 && version == version_) return;
    keys_.clear();
    order_.clear();
    sorted_ = 0;
    const auto add = [&](std::int64_t count, std::string_view key) {
        order_.emplace_back(count, static_cast<std::uint32_t>(keys_.size()));
        keys_.emplace_back(key);
    };
    version_ = store_.visit_items([&](std::string_view key, std::string_view bytes) {
        // The form this program writes is read in place; anything else (and
        // whatever cannot be drawn) by the full decoder, which logs it.
        if (const auto f = plain_record_fields(bytes)) {
            const auto count = parse_count((*f)[2]);
            if (count && parse_date((*f)[1])) return add(*count, key);
        }
        if (const auto record = drawable_record(StoredEntry{std::string(key), std::string(bytes)}, logger_))
            add(*parse_count(record->count), key);
    });
    read_ = true;
}

std::vector<TaskRecord> TaskOrder::first(std::size_t n) {
    const std::size_t wanted = std::min(n, order_.size());
    if (wanted > sorted_) {
        // What lies past the sorted part is never before it: sorting on from
        // there extends the order.
        const auto from = order_.begin() + static_cast<std::ptrdiff_t>(sorted_);
        std::partial_sort(from, order_.begin() + static_cast<std::ptrdiff_t>(wanted), order_.end());
        sorted_ = wanted;
    }
    std::vector<TaskRecord> records;
    records.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            if (auto record = TaskRecord::from_value(store_.get(keys_[order_[i].second])))
                records.push_back(std::move(*record));
        } catch (const MissingKeyError&) {
            // Removed by another thread since the pass: drawn at the next.
        } catch (const DecodeError&) {
        }
    }
    return records;
}
