/*
 * Turns changes to the schedules into writes on their store, and deletes repeat rules only after
 * the schedules they belong to. The day-count pass collects its changes and hands them over as one
 * batch, either written before it returns or queued, depending on whether the store holds its
 * rows. Renaming touches no rule: after_commit is the means to run such a follow-up once a write
 * has gone through.
 */
#include "tile/task_writer.h"

#include <exception>
#include <utility>
#include <vector>

#include "common/gui_call.h"
#include "common/report_failure.h"
#include "tile/repeat_rules.h"

TaskWriter::TaskWriter(KeyValueStore& db, RepeatRules* rules, Logger logger, NowFn now, QObject* gui)
    : db_(db), rules_(rules), logger_(std::move(logger)), now_(std::move(now)), gui_(gui) {}

void TaskWriter::init_update_time() {
    std::vector<Change> changes = day_count_changes(db_, now_, logger_, advance_by_rules());
    if (changes.empty()) return;
    if (!db_.holds_rows()) {
        try {
            db_.write_now(std::move(changes));
        } catch (const std::exception& e) {
            throw CountRewriteError(e.what());
        }
        return;
    }
    // Shown at once; the worker commits it, and a refusal is reported.
    const Logger logger = logger_;
    // The handler can run after this call has returned, so it owns a copy of the logger and does
    // not capture this.
    db_.write(std::move(changes), [logger](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            report_failure_text(logger, "更新日程天数", e.what());
        }
    });
}

// The step captures the rules and not this, so it may outlive the writer but not the RepeatRules.
// Without rules an empty function is returned.
AdvanceFn TaskWriter::advance_by_rules() const {
    RepeatRules* rules = rules_;
    if (!rules) return {};
    return [rules](TaskRecord& record, LocalTime now) { return rules->advance(record, now); };
}

void TaskWriter::add_one(const TaskRecord& record) { db_.set(record.name, record.to_value()); }

void TaskWriter::del_one(const std::string& name) {
    db_.remove(name);
    forget_rules_of(name);
}

void TaskWriter::rename_one(const std::string& old_name, const TaskRecord& record, KeyValueStore::Done done) {
    rename_record(db_, old_name, record, std::move(done));
}

void TaskWriter::del_all() {
    db_.clear();
    forget_rules_of({});
}

// A null error means success: action is skipped on a failure, while then hears either outcome and
// may be empty.
KeyValueStore::Done TaskWriter::after_commit(std::function<void()> action, KeyValueStore::Done then) {
    auto committed = later_on_gui(gui_, [action = std::move(action)](std::exception_ptr error) {
        if (!error) action();
    });
    return [committed, then = std::move(then)](std::exception_ptr error) {
        committed(error);
        if (then) then(error);
    };
}

void TaskWriter::forget_rules_of(const std::optional<std::string>& name) {
    // After the schedules: a rule left behind by a failure here repeats
    // nothing (no schedule has its name) and is dropped at the next start.
    if (rules_) report_failure(logger_, "删除重复规则", [&] { name ? rules_->erase(*name) : rules_->clear(); });
}
