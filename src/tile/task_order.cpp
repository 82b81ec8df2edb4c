#include "tile/task_order.h"

#include <algorithm>
#include <utility>

#include "store/key_value_store.h"
#include "store/task_store.h"

TaskOrder::TaskOrder(KeyValueStore& store, Logger logger) : store_(store), logger_(std::move(logger)) {}

void TaskOrder::update() {
    const std::uint64_t version = store_.rows_version();
    if (read_ && version != 0 && version == version_) return;
    entries_.clear();
    version_ = store_.visit_items([&](std::string_view key, std::string_view bytes) {
        // The form this program writes is read in place; anything else (and
        // whatever cannot be drawn) by the full decoder, which logs it.
        if (const auto f = plain_record_fields(bytes)) {
            const auto count = parse_count((*f)[2]);
            if (count && parse_date((*f)[1])) {
                entries_.push_back({*count, std::string(key)});
                return;
            }
        }
        if (const auto record = drawable_record(StoredEntry{std::string(key), std::string(bytes)}, logger_))
            entries_.push_back({*parse_count(record->count), std::string(key)});
    });
    read_ = true;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.count < b.count; });
}

std::vector<TaskRecord> TaskOrder::first(std::size_t n) const {
    std::vector<TaskRecord> records;
    records.reserve(std::min(n, entries_.size()));
    for (const Entry& entry : entries_) {
        if (records.size() == n) break;
        try {
            if (auto record = TaskRecord::from_value(store_.get(entry.key))) records.push_back(std::move(*record));
        } catch (const MissingKeyError&) {
            // Removed by another thread since the pass: drawn at the next.
        } catch (const DecodeError&) {
        }
    }
    return records;
}
