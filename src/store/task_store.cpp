#include "store/task_store.h"

#include "common/log_macros.h"
#include "store/value_codec.h"

std::optional<TaskRecord> drawable_record(const StoredEntry& entry, const Logger& logger) {
    const char* fault = nullptr;
    std::optional<TaskRecord> record;
    try {
        record = TaskRecord::from_bytes(entry.bytes);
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
    TLOG_ERROR(logger, "skipping the stored schedule {}: {}", quoted_for_log(entry.key), fault);
    return std::nullopt;
}

std::vector<Change> day_count_changes(KeyValueStore& tasks, const NowFn& now, const Logger& logger,
                                      const AdvanceFn& advance) {
    // The listing is a snapshot: each entry is visited once although every one
    // may be rewritten, and rewriting in visiting order keeps the store order.
    std::vector<Change> changes;
    for (const StoredEntry& entry : tasks.items()) {
        std::optional<TaskRecord> record = drawable_record(entry, logger);
        if (!record) {
            // Not ours to rewrite; but a record after it that moves to the end
            // must not pass it.
            if (!changes.empty()) changes.push_back(Change{Change::set, entry.key, entry.bytes});
            continue;
        }
        const LocalTime at = now();
        if (advance && advance(*record, at)) {
            changes.push_back(Change::put(entry.key, record->to_value()));
            continue;
        }
        const std::string count = std::to_string(day_count(*parse_date(record->date), at));
        if (count == record->count && changes.empty()) continue;
        record->count = count;
        changes.push_back(Change::put(entry.key, record->to_value()));
    }
    return changes;
}

void rename_record(KeyValueStore& tasks, const std::string& old_name, const TaskRecord& record,
                   KeyValueStore::Done done) {
    if (!tasks.contains(old_name)) throw MissingKeyError(old_name);
    tasks.write({Change::put(record.name, record.to_value()), Change::erase(old_name)}, std::move(done));
}
