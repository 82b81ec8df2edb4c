#pragma once
// Task records (one schedule: name, date, day count, colours, tag), the strict
// date parser, the day-count rule on an injectable clock, the count shown on a
// card by mode, the sort by day count and the random tags.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/value.h"

// The two counting modes.
inline constexpr const char* kNormalMode = "普通模式";
inline constexpr const char* kUrgentMode = "紧迫模式";

inline constexpr const char* kCardColor = "#080808";
inline constexpr const char* kTextColor = "white";

struct TaskRecord {
    std::string name;
    std::string date;
    std::string count;  // decimal text of a signed integer
    std::string card_color = kCardColor;
    std::string tag;
    std::string text_color = kTextColor;

    Value to_value() const;
    // nullopt unless the value is a list of exactly six texts.
    static std::optional<TaskRecord> from_value(const Value& value);
    // The same, taking the texts over (a redraw decodes every stored record).
    static std::optional<TaskRecord> from_value(Value&& value);
    // The same from the stored bytes: the form this program writes is read
    // directly, any other through the value decoder (which fails with its
    // DecodeError on bytes it cannot read).
    static std::optional<TaskRecord> from_bytes(std::string_view bytes);
    bool operator==(const TaskRecord&) const = default;
};

// The six texts of a record in the form this program writes it (header,
// frame, empty list, mark, six short texts each remembered, appends, stop),
// read in place: nullopt for any other bytes, which the value decoder may
// still read. What it accepts, the decoder reads as the same six texts.
std::optional<std::array<std::string_view, 6>> plain_record_fields(std::string_view bytes);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const Date&) const = default;
};

// yyyy-m(m)-d(d), year 0001-9999, a day that exists; nothing before or after.
std::optional<Date> parse_date(std::string_view text);

// Local wall-clock time, microseconds, no time zone.
using LocalTime = std::chrono::local_time<std::chrono::microseconds>;
using NowFn = std::function<LocalTime()>;
LocalTime local_now();
// The local wall-clock time at an instant, in the zone in force at the call.
LocalTime local_time_at(std::chrono::system_clock::time_point instant);
LocalTime make_local_time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0);

// Whole days from now to the date's midnight, floored.
std::int64_t day_count(const Date& target, LocalTime now);

// The local midnight that follows now (start of the next day).
LocalTime next_midnight(LocalTime now);

// The number shown before "天": count + 1 in "普通模式", the count otherwise.
std::string display_count(const std::string& mode, std::int64_t count);

// The integer value of a decimal day-count text; nullopt when it is not one.
std::optional<std::int64_t> parse_count(std::string_view text);

// Stable sort by the integer day count, ascending. Records whose count does
// not parse must be filtered out before.
void sort_by_day_count(std::vector<TaskRecord>& records);

// Five distinct characters of "zyxwvutsrqponmlkjihgfedcba1234567890", drawn at
// random in order.
std::string make_tag();

// A record for a schedule saved now: a fresh count and a fresh tag.
TaskRecord make_record(const std::string& name, const std::string& date_text, const Date& date, LocalTime now);
