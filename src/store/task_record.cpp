/*
 * Turns task records into stored values and back, and does the date and count arithmetic behind
 * them. from_bytes first tries plain_record_fields, which matches one exact byte layout without
 * building a Value, and hands everything else to decode_value and from_value. Times are local
 * wall-clock values, so a day is always 24 hours here. make_record joins the parts: it takes an
 * already parsed date, computes the count with day_count and draws a tag.
 */
#include "store/task_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <limits>
#include <random>
#include <utility>

#include "common/utf8.h"
#include "store/value_codec.h"

// The position of each field is the stored format: both from_value overloads read the six strings
// back in this order.
Value TaskRecord::to_value() const { return Value{name, date, count, card_color, tag, text_color}; }

std::optional<TaskRecord> TaskRecord::from_value(const Value& value) {
    if (value.size() != 6) return std::nullopt;
    // Pointers are collected first, so no text is copied until all six elements are known to be
    // strings.
    std::array<const std::string*, 6> f{};
    for (std::size_t i = 0; i < 6; ++i) {
        f[i] = std::get_if<std::string>(&value[i]);
        if (!f[i]) return std::nullopt;
    }
    return TaskRecord{*f[0], *f[1], *f[2], *f[3], *f[4], *f[5]};
}

std::optional<TaskRecord> TaskRecord::from_value(Value&& value) {
    if (value.size() != 6) return std::nullopt;
    // Every element is checked before the first move, so a rejected value keeps its contents.
    for (const Item& item : value)
        if (!std::holds_alternative<std::string>(item)) return std::nullopt;
    const auto take = [&](std::size_t i) { return std::move(std::get<std::string>(value[i])); };
    return TaskRecord{take(0), take(1), take(2), take(3), take(4), take(5)};
}

// An empty result means only that the bytes have another layout, not that they are damaged. The
// views point into the input and are valid only as long as its buffer.
std::optional<std::array<std::string_view, 6>> plain_record_fields(std::string_view in) {
    std::size_t at = 0;
    // The end of input gives -1, which equals no byte value, so truncated data fails at the next
    // comparison.
    const auto next = [&]() -> int { return at < in.size() ? static_cast<unsigned char>(in[at++]) : -1; };
    if (next() != 0x80 || next() != 5) return std::nullopt;
    if (at < in.size() && static_cast<unsigned char>(in[at]) == 0x95) {
        if (in.size() - at < 9) return std::nullopt;
        std::uint64_t length = 0;
        // The length is little-endian, so its bytes are taken from the last to the first: 2C 01
        // followed by six zeros gives 300. It must equal exactly what follows it.
        for (int i = 8; i >= 1; --i)
            length = (length << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
        at += 9;
        if (length != in.size() - at) return std::nullopt;
    }
    if (next() != 0x5d || next() != 0x94 || next() != 0x28) return std::nullopt;
    std::array<std::string_view, 6> f;
    for (std::string_view& text : f) {
        if (next() != 0x8c) return std::nullopt;
        const int length = next();
        // Since at never passes the end, the subtraction cannot wrap. The length is one byte, so a
        // field over 255 bytes never matches here and goes through decode_value.
        if (length < 0 || in.size() - at < static_cast<std::size_t>(length)) return std::nullopt;
        text = in.substr(at, static_cast<std::size_t>(length));
        if (!is_utf8(text)) return std::nullopt;
        at += static_cast<std::size_t>(length);
        if (next() != 0x94) return std::nullopt;
    }
    if (next() != 0x65 || next() != 0x2e || at != in.size()) return std::nullopt;
    return f;
}

std::optional<TaskRecord> TaskRecord::from_bytes(std::string_view bytes) {
    if (const auto f = plain_record_fields(bytes))
        return TaskRecord{std::string((*f)[0]), std::string((*f)[1]), std::string((*f)[2]),
                          std::string((*f)[3]), std::string((*f)[4]), std::string((*f)[5])};
    // Bytes that decode to something other than six strings give an empty result, while an
    // exception from decode_value passes to the caller.
    return from_value(decode_value(bytes));
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads between min_digits and max_digits ASCII digits at text[pos].
std::optional<int> read_number(std::string_view text, std::size_t& pos, std::size_t min_digits,
                               std::size_t max_digits) {
    // On failure pos may already have moved, which is harmless because parse_date gives up then.
    // The callers' limit of four digits keeps value from overflowing.
    std::size_t n = 0;
    int value = 0;
    while (pos < text.size() && n < max_digits && is_digit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    if (n < min_digits) return std::nullopt;
    return value;
}

}  // namespace

// Month and day may have one digit, the year needs four: "2024-2-29" parses, "24-2-29" does not.
// In "20245-1-1" the fifth digit stands where the dash must be, so it is refused.
std::optional<Date> parse_date(std::string_view text) {
    std::size_t pos = 0;
    const auto y = read_number(text, pos, 4, 4);
    if (!y || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    const auto m = read_number(text, pos, 1, 2);
    if (!m || pos >= text.size() || text[pos++] != '-') return std::nullopt;
    const auto d = read_number(text, pos, 1, 2);
    if (!d || pos != text.size()) return std::nullopt;
    if (*y < 1 || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*m)},
                                          std::chrono::day{static_cast<unsigned>(*d)}};
    // Catches days the month does not have, such as 2023-2-29.
    if (!ymd.ok()) return std::nullopt;
    return Date{*y, *m, *d};
}

LocalTime make_local_time(int year, int month, int day, int hour, int minute, int second, int micro) {
    using namespace std::chrono;
    const local_days date{year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}}};
    return LocalTime{date} + hours{hour} + minutes{minute} + seconds{second} + microseconds{micro};
}

LocalTime local_now() { return local_time_at(std::chrono::system_clock::now()); }

LocalTime local_time_at(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    // Rounding down keeps the microsecond part between 0 and 999999 before 1970 as well: half a
    // second before the epoch becomes second -1 plus 500000.
    const auto since_epoch = floor<microseconds>(instant.time_since_epoch());
    const auto whole = floor<seconds>(since_epoch);
    const std::time_t t = static_cast<std::time_t>(whole.count());
    std::tm tm{};
    // The zone is read again each time: the C libraries read it once and keep
    // it (glibc's localtime_r never looks again), so a zone changed while the
    // program runs would otherwise leave the day counts on the old zone.
#ifdef _WIN32
    _tzset();
    localtime_s(&tm, &t);
#else
    tzset();
    localtime_r(&t, &tm);
#endif
    // The tm structure counts years from 1900 and months from 0.
    return make_local_time(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                           static_cast<int>((since_epoch - whole).count()));
}

std::int64_t day_count(const Date& target, LocalTime now) {
    const LocalTime midnight = make_local_time(target.year, target.month, target.day);
    // Counts whole days until the target's midnight, rounded down. At 15:00 on 10 May, 12 May is
    // 33 hours away and gives 1, while 10 May itself is 15 hours past and gives -1; truncation
    // would give 0 there.
    return std::chrono::floor<std::chrono::days>(midnight - now).count();
}

LocalTime next_midnight(LocalTime now) {
    // Later than now even when now is exactly midnight, so a wait until this moment is never zero.
    return LocalTime{std::chrono::floor<std::chrono::days>(now) + std::chrono::days{1}};
}

// Normal mode shows one more than the stored count, so today's -1 appears as 0 and tomorrow's 0 as
// 1.
std::string display_count(const std::string& mode, std::int64_t count) {
    if (mode != kNormalMode) return std::to_string(count);
    // A hand-edited count may sit at the very top of the range.
    if (count == std::numeric_limits<std::int64_t>::max()) return "9223372036854775808";
    return std::to_string(count + 1);
}

std::optional<std::int64_t> parse_count(std::string_view text) {
    // from_chars takes exactly an optional '-' and decimal digits: no '+',
    // no spaces, nothing after.
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    // A number outside the 64-bit range sets ec, and "12a" stops before the end; both give an
    // empty result.
    if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Each count is parsed once, not at every comparison. Unparsable counts get the largest value and
// so go last, and the stable sort keeps equal counts in their previous order.
void sort_by_day_count(std::vector<TaskRecord>& records) {
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        order.emplace_back(parse_count(records[i].count).value_or(std::numeric_limits<std::int64_t>::max()), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TaskRecord> sorted;
    sorted.reserve(records.size());
    // Each index occurs once in order, so no record is moved from twice.
    for (const auto& [count, i] : order) sorted.push_back(std::move(records[i]));
    records = std::move(sorted);
}

std::string make_tag() {
    static constexpr std::string_view kAlphabet = "zyxwvutsrqponmlkjihgfedcba1234567890";
    // One generator per thread, seeded on the thread's first call, so no lock is needed.
    thread_local std::mt19937_64 gen = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    // Partial Fisher-Yates: the first five places of a uniform shuffle, so every
    // ordered choice of five distinct characters is equally likely.
    std::string chars(kAlphabet);
    for (std::size_t i = 0; i < 5; ++i) {
        // The range starts at i, so characters already placed cannot be drawn again. That gives
        // 36·35·34·33·32 = 45,239,040 possible tags.
        std::uniform_int_distribution<std::size_t> pick(i, chars.size() - 1);
        std::swap(chars[i], chars[pick(gen)]);
    }
    return chars.substr(0, 5);
}

// The date text is kept as typed, and the count is a snapshot for now that does not follow later
// days.
TaskRecord make_record(const std::string& name, const std::string& date_text, const Date& date, LocalTime now) {
    return TaskRecord{name, date_text, std::to_string(day_count(date, now)), kCardColor, make_tag(), kTextColor};
}
