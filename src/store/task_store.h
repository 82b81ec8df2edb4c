#pragma once
// What the task list writes as whole transactions, without any window: the
// start-up pass over every day count and a rename. Also the check the list
// makes on every stored record before it counts or draws it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/log_fwd.h"
#include "store/key_value_store.h"
#include "store/task_record.h"

// The stored record as the list can count and draw it: six texts, a date that
// parses and a count that is a decimal integer. Anything else (only a file
// changed by other means holds one) is logged by its key and skipped.
std::optional<TaskRecord> drawable_record(const StoredEntry& entry, const Logger& logger);

// Moves a record on to its next occurrence (a yearly schedule whose day has
// passed): true when it set the date and the count itself.
using AdvanceFn = std::function<bool(TaskRecord& record, LocalTime now)>;

// The day-count pass as changes for one transaction: none when no count (or
// date) changed; otherwise every record from the first changed one on,
// rewritten in store order, so that the order stays as it was.
std::vector<Change> day_count_changes(KeyValueStore& tasks, const NowFn& now, const Logger& logger,
                                      const AdvanceFn& advance = {});

// A schedule saved under a new name: the new record and the removal of the old
// one, in one transaction. Throws MissingKeyError when the old name is not
// stored (nothing queued).
void rename_record(KeyValueStore& tasks, const std::string& old_name, const TaskRecord& record,
                   KeyValueStore::Done done = {});
