#pragma once
// What writes the schedules: the day-count pass, a record stored, renamed or
// removed, all of them removed, and the repeat rules that go with them. It
// draws nothing; the list redraws after it.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/log_fwd.h"
#include "store/key_value_store.h"
#include "store/task_record.h"
#include "store/task_store.h"

class QObject;
class RepeatRules;

// The day-count pass could list the schedules but not store their new counts
// (a schedules file that can be read but not written).
class CountRewriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TaskWriter {
public:
    // rules: the schedules' repeat rules, none without them. gui: what the
    // outcomes of writes are handed back to on the GUI thread.
    TaskWriter(KeyValueStore& db, RepeatRules* rules, Logger logger, NowFn now, QObject* gui);

    // The day-count pass. A failed write ends it with CountRewriteError.
    void init_update_time();
    void add_one(const TaskRecord& record);
    // Deleting a schedule deletes its repeat rule too.
    void del_one(const std::string& name);
    void rename_one(const std::string& old_name, const TaskRecord& record, KeyValueStore::Done done);
    void del_all();
    void forget_rules_of(const std::optional<std::string>& name);
    KeyValueStore::Done after_commit(std::function<void()> action, KeyValueStore::Done then);
    // The day-count pass's step for yearly schedules.
    AdvanceFn advance_by_rules() const;

private:
    KeyValueStore& db_;
    RepeatRules* rules_;
    Logger logger_;
    NowFn now_;
    QObject* gui_;
};
