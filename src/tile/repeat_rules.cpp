/*
 * Keeps the rules in a map that answers lookups without touching the store, and sends each change
 * to the store before the map. The constructor fills the map once. A name that is absent reads as
 * kind none, so the map itself holds no rule of that kind. move_to_next_occurrence works on the
 * record it is given and saves nothing itself.
 */
#include "tile/repeat_rules.h"

#include <vector>

#include "common/log_macros.h"
#include "store/key_value_store.h"

std::string repeat_store_path(const std::string& dir) { return dir + "/" + kRepeatStoreFile; }

RepeatRules::RepeatRules(KeyValueStore* store, Logger logger) : store_(store), logger_(std::move(logger)) {
    if (!store_) return;
    // Gathered here and removed after the loop, so that the store is not changed while its listing
    // is being walked.
    std::vector<std::string> unreadable;
    for (const StoredEntry& entry : store_->items()) {
        RuleReading reading = repeat_rule_from_bytes(entry.bytes);
        if (reading.rule && reading.rule->kind != RepeatKind::none) {
            rules_[entry.key] = *reading.rule;
        } else {
            TLOG_ERROR(logger_, "removing the repeat rule of {}: {}", quoted_for_log(entry.key),
                       reading.rule ? "it repeats nothing" : reading.error);
            unreadable.push_back(entry.key);
        }
    }
    for (const std::string& key : unreadable) store_->remove(key);
}

RepeatRule RepeatRules::rule(const std::string& name) const {
    const auto it = rules_.find(name);
    return it == rules_.end() ? RepeatRule{} : it->second;
}

void RepeatRules::set(const std::string& name, const RepeatRule& rule) {
    if (rule.kind == RepeatKind::none) {
        erase(name);
        return;
    }
    if (store_) store_->set(name, to_value(rule));
    rules_[name] = rule;
}

void RepeatRules::erase(const std::string& name) {
    if (!rules_.contains(name)) return;
    // The map entry goes last: should the store throw, the rule is still held and the erase can be
    // tried again.
    if (store_ && store_->contains(name)) store_->remove(name);
    rules_.erase(name);
}

void RepeatRules::clear() {
    if (rules_.empty()) return;
    if (store_) store_->clear();
    rules_.clear();
}

void RepeatRules::keep_only(const std::set<std::string>& names) {
    // erase() changes rules_, which would invalidate the iterator of a loop still running over it,
    // hence the separate list of names.
    std::vector<std::string> gone;
    for (const auto& [name, rule] : rules_)
        if (!names.contains(name)) gone.push_back(name);
    for (const std::string& name : gone) {
        TLOG_INFO(logger_, "removing the repeat rule of {}: no such schedule", quoted_for_log(name));
        erase(name);
    }
}

bool move_to_next_occurrence(TaskRecord& record, const RepeatRule& r, LocalTime now) {
    if (r.kind != RepeatKind::yearly_solar && r.kind != RepeatKind::yearly_lunar) return false;
    const Occurrence next = next_occurrence(r, now);
    const std::string date = date_text(next.date);
    const std::string count = std::to_string(next.count);
    // Compared as text: a record holding 2025-5-1 differs from 2025-05-01, so it is rewritten in
    // the padded form and reported as changed.
    if (date == record.date && count == record.count) return false;
    record.date = date;
    record.count = count;
    return true;
}
