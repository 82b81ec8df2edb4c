#pragma once
// What a schedule's date means over time: a one-off date, the same solar day
// every year, the same lunar day every lunar year, or a one-off date that
// counts the days since once it has passed. From the rule and now come the
// date a card shows (its next occurrence), its day count and its count text.
//
// The rule store. A schedule's record keeps the six texts; its date field
// holds the next occurrence, so a reader that knows nothing of repeats sees an
// ordinary schedule on the right day. The rule lives beside it in a store file
// of its own, kRepeatStoreFile ("my_repeat.sqlite", a KeyValueStore like
// "my_db.sqlite"), under the same key as the record (the schedule's name).
// Its value is a list of two texts, in the store's value encoding:
//   [kind, original date]
//   kind: "none" | "yearly_solar" | "yearly_lunar" | "days_since"
//   original date: the day the rule counts from, written yyyy-mm-dd (read as
//   the date parser reads a record's date, so 2024-2-29 is accepted too).
// Example: ["yearly_lunar", "2023-03-22"] (农历 闰二月初一 2023).
// A schedule without an entry is "none"; an entry whose schedule is gone or
// that cannot be read is to be ignored and removed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/task_record.h"
#include "store/value.h"

inline constexpr const char* kRepeatStoreFile = "my_repeat.sqlite";

enum class RepeatKind {
    none,          // "不重复": the seed's one-off date
    yearly_solar,  // "每年（公历）"
    yearly_lunar,  // "每年（农历）"
    days_since,    // one-off; once passed its count reads "已过N天"
};

struct RepeatRule {
    RepeatKind kind = RepeatKind::none;
    Date original;  // the date as the user entered it
    bool operator==(const RepeatRule&) const = default;
};

enum class RepeatProblem {
    none,
    // A yearly lunar rule whose original date, or whose next occurrence, lies
    // outside first_lunar_day() .. last_lunar_day(): the original date is kept.
    outside_lunar_range,
    // A yearly solar rule whose next occurrence would be after 9999-12-31 (the
    // last date a record can hold): the original date is kept.
    after_year_9999,
};

struct Occurrence {
    Date date;               // what the record's date field holds and the card shows
    std::int64_t count = 0;  // day_count(date, now), as the record's count field holds it
    RepeatProblem problem = RepeatProblem::none;
    bool operator==(const Occurrence&) const = default;
};

// The first occurrence on or after today (the date of now): the original date
// itself when it is today or later, otherwise
//  - yearly_solar: the same month and day in the first year it is not passed;
//    29 February falls on 28 February in a year without it;
//  - yearly_lunar: the same lunar month and day in the first later lunar year
//    it is not passed; a day 30 the month lacks that year falls on its day 29;
//    a date in a leap month falls in the ordinary month of that number, also
//    in a year that has that leap month again;
//  - none, days_since: the original date.
Occurrence next_occurrence(const RepeatRule& rule, LocalTime now);

// The text after a card's date for a stored day count: display_count(mode,
// count) + "天", except for days_since once its date has passed: "已过N天",
// N being the days since the date (1 the day after), in either mode.
std::string count_text(const std::string& mode, std::int64_t count, RepeatKind kind);

// yyyy-mm-dd, as the calendar pop-up writes a date.
std::string date_text(const Date& date);

// The rule store's value of a rule.
Value to_value(const RepeatRule& rule);

// A rule read back, or why it could not be: exactly one of the two is set.
struct RuleReading {
    std::optional<RepeatRule> rule;
    std::string error;
};
RuleReading repeat_rule_from_value(const Value& value);
// The same from stored bytes (an entry of KeyValueStore's listing).
RuleReading repeat_rule_from_bytes(std::string_view bytes);

// The stored names of the kinds, and back (nullopt for any other text).
const char* kind_name(RepeatKind kind);
std::optional<RepeatKind> kind_from_name(std::string_view name);
