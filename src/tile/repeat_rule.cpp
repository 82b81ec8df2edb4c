/*
 * Works out which date a repeat rule points to at a given local time, and turns rules into stored
 * values and back. next_occurrence reduces the time to a day, lets next_date choose the date and
 * then counts to that date, not to the original. Where a yearly repeat cannot be found, the
 * original date stands and a problem code says why. Reading a stored rule gives either the rule or
 * a text naming what was wrong.
 */
#include "tile/repeat_rule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "store/value_codec.h"
#include "tile/lunar_calendar.h"

namespace {

using std::chrono::sys_days;

sys_days to_days(const Date& d) { return sys_days{std::chrono::year{d.year} / d.month / d.day}; }

bool before(const Date& a, const Date& b) { return to_days(a) < to_days(b); }

Date today_of(LocalTime now) {
    // The local day number is relabelled as a sys_days only to split it into year, month and day;
    // no zone conversion takes place. floor, unlike a plain cast, also puts times before 1970 on
    // the right day.
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(now.time_since_epoch()) + sys_days{}};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// The original's month and day in another solar year; 29 February is the 28th
// where the year has no 29th.
Date solar_in_year(const Date& original, int year) {
    Date d{year, original.month, original.day};
    // Worked out from the original each time, so the 28th does not stick: 2024-02-29 gives
    // 2025-02-28 but 2028-02-29.
    if (d.month == 2 && d.day == 29 && !std::chrono::year{year}.is_leap()) d.day = 28;
    return d;
}

// The original's lunar month and day in another lunar year: always the
// ordinary month, day 30 the month's last day where it has only 29.
std::optional<Date> lunar_in_year(const LunarDate& original, int lunar_year) {
    const int length = lunar_month_length(lunar_year, original.month, false);
    if (length == 0) return std::nullopt;
    // The day is shortened for this year only; an original day 30 returns in a year whose month
    // has 30 days.
    return to_solar(LunarDate{lunar_year, original.month, false, std::min(original.day, length)});
}

// `problem` is written only on failure, so the caller's initial value stands for success.
Date next_date(const RepeatRule& rule, const Date& today, RepeatProblem& problem) {
    const Date& original = rule.original;
    switch (rule.kind) {
        case RepeatKind::none:
        case RepeatKind::days_since:
            return original;
        case RepeatKind::yearly_solar: {
            // An original that is today or still ahead is its own next occurrence.
            if (!before(original, today)) return original;
            // This year's date may be past, and then next year's is taken: for 2020-03-10 seen on
            // 2025-06-01, 2025-03-10 fails and 2026-03-10 is returned.
            for (int year = today.year; year <= 9999; ++year) {
                const Date d = solar_in_year(original, year);
                if (!before(d, today)) return d;
            }
            problem = RepeatProblem::after_year_9999;
            return original;
        }
        case RepeatKind::yearly_lunar: {
            // Comes before the comparison with today, so an original outside the table is reported
            // even while it is still ahead.
            const std::optional<LunarDate> lunar = to_lunar(original);
            if (!lunar) {
                problem = RepeatProblem::outside_lunar_range;
                return original;
            }
            if (!before(original, today)) return original;
            if (const std::optional<LunarDate> now_lunar = to_lunar(today)) {
                // Starts from today's lunar year, not its solar one: 2027-01-20 still lies in
                // lunar 2026, whose last month may hold the next date. The original has passed, so
                // its own lunar year has no further repeat to offer.
                for (int year = std::max(lunar->year + 1, now_lunar->year); year <= kLastLunarYear; ++year) {
                    const std::optional<Date> d = lunar_in_year(*lunar, year);
                    if (d && !before(*d, today)) return *d;
                }
            }
            // Reached when today is outside the table or no year left in it has a date from today
            // on.
            problem = RepeatProblem::outside_lunar_range;
            return original;
        }
    }
    return original;
}

}  // namespace

Occurrence next_occurrence(const RepeatRule& rule, LocalTime now) {
    Occurrence o;
    o.date = next_date(rule, today_of(now), o.problem);
    o.count = day_count(o.date, now);
    return o;
}

// A count of -4 is a date three days ago and gives 已过3天. The date itself has count -1, with no
// days passed yet, and takes the ordinary text.
std::string count_text(const std::string& mode, std::int64_t count, RepeatKind kind) {
    // A stored count of c means the date is c + 1 calendar days away (the
    // count of "普通模式"), so -(c + 1) days have passed since it.
    if (kind == RepeatKind::days_since && count < -1) return "已过" + std::to_string(-(count + 1)) + "天";
    return display_count(mode, count) + "天";
}

std::string date_text(const Date& date) {
    // A four-digit year needs 10 characters and the terminator; snprintf cuts anything longer than
    // the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// These names are what to_value stores, so changing one makes rules already saved under it
// unreadable as a kind.
const char* kind_name(RepeatKind kind) {
    switch (kind) {
        case RepeatKind::none:
            return "none";
        case RepeatKind::yearly_solar:
            return "yearly_solar";
        case RepeatKind::yearly_lunar:
            return "yearly_lunar";
        case RepeatKind::days_since:
            return "days_since";
    }
    return "none";
}

// Compares with kind_name, so each spelling exists once; a new kind must also join this list to be
// read back.
std::optional<RepeatKind> kind_from_name(std::string_view name) {
    for (RepeatKind kind :
         {RepeatKind::none, RepeatKind::yearly_solar, RepeatKind::yearly_lunar, RepeatKind::days_since})
        if (name == kind_name(kind)) return kind;
    return std::nullopt;
}

Value to_value(const RepeatRule& rule) { return Value{std::string(kind_name(rule.kind)), date_text(rule.original)}; }

RuleReading repeat_rule_from_value(const Value& value) {
    // The size is tested before any indexing, and get_if gives null for an element that is not a
    // text, so a wrong shape and a wrong type end in the same error.
    const std::string* kind = value.size() == 2 ? std::get_if<std::string>(&value[0]) : nullptr;
    const std::string* date = value.size() == 2 ? std::get_if<std::string>(&value[1]) : nullptr;
    if (!kind || !date) return {std::nullopt, "a repeat rule is a list of two texts"};
    const std::optional<RepeatKind> k = kind_from_name(*kind);
    if (!k) return {std::nullopt, "unknown repeat kind"};
    const std::optional<Date> d = parse_date(*date);
    if (!d) return {std::nullopt, "the original date is not a date"};
    return {RepeatRule{*k, *d}, {}};
}

// Only a DecodeError becomes an error text here; other exceptions pass through to the caller.
RuleReading repeat_rule_from_bytes(std::string_view bytes) {
    try {
        return repeat_rule_from_value(decode_value(bytes));
    } catch (const DecodeError& e) {
        return {std::nullopt, std::string("unreadable value: ") + e.what()};
    }
}
