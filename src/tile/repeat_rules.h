#pragma once
// The repeat rules of the schedules, as one list the editor, the tile and the
// confirmations share: read once from their store file (my_repeat.sqlite, see
// repeat_rule.h for its form), held in memory for every redraw, and written
// back as each changes. A schedule without a rule is a one-off.

#include <map>
#include <set>
#include <string>

#include "common/log_fwd.h"
#include "store/task_record.h"
#include "tile/repeat_rule.h"

class KeyValueStore;

// "<dir>/my_repeat.sqlite", beside the schedules.
std::string repeat_store_path(const std::string& dir);

// Moves a record to the next occurrence of a yearly rule: the date it shows
// and its count. False when neither changed, and for the other kinds, whose
// date is the user's own.
bool move_to_next_occurrence(TaskRecord& record, const RepeatRule& rule, LocalTime now);

class RepeatRules {
public:
    // Reads every rule of `store`; an entry that cannot be read is logged and
    // removed. Without a store (it could not be opened) the list is empty and
    // changes are kept in memory only. Throws StoreError when the store
    // cannot be listed.
    RepeatRules(KeyValueStore* store, Logger logger);

    // The rule of a schedule; kind none when it has none.
    RepeatRule rule(const std::string& name) const;
    RepeatKind kind(const std::string& name) const { return rule(name).kind; }

    // Writes the rule of a schedule (a rule of kind none removes it). On a
    // store that holds its rows the write is queued and a refusal goes to its
    // failure handler; on any other a refusal throws StoreError and the rule
    // held is unchanged.
    void set(const std::string& name, const RepeatRule& rule);
    void erase(const std::string& name);
    void clear();
    // Removes the rules of schedules that are not in `names` (a schedule
    // deleted by other means, or a rule written without its schedule).
    void keep_only(const std::set<std::string>& names);

    // move_to_next_occurrence with the record's own rule.
    bool advance(TaskRecord& record, LocalTime now) const {
        return move_to_next_occurrence(record, rule(record.name), now);
    }

    std::size_t size() const { return rules_.size(); }

private:
    KeyValueStore* store_;
    Logger logger_;
    std::map<std::string, RepeatRule> rules_;
};
