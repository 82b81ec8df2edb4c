/*
 * Converts between solar and lunar dates by counting days within one table row per lunar year,
 * which gives the solar date the year begins on, the length of each month and the number of the
 * leap month, if any. Both directions use a month's position, its place in time order with the
 * leap month counted in: to_solar adds the lengths before it, to_lunar subtracts them until the
 * remaining days fit. Dates the table cannot answer give an empty result.
 */
#include "tile/lunar_calendar.h"

#include <chrono>
#include <iterator>

#include "tile/lunar_table.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr int kYears = static_cast<int>(std::size(kLunarYears));
// row_of indexes by the distance from the first year, so a table that starts elsewhere or has more
// or fewer than 199 rows must not compile.
static_assert(kLunarTableFirstYear == kFirstLunarYear && kFirstLunarYear + kYears - 1 == kLastLunarYear);

const LunarYearRow* row_of(int lunar_year) {
    if (lunar_year < kFirstLunarYear || lunar_year > kLastLunarYear) return nullptr;
    return &kLunarYears[lunar_year - kFirstLunarYear];
}

sys_days new_year(int lunar_year, const LunarYearRow& row) {
    return sys_days{std::chrono::year{lunar_year} / static_cast<int>(row.new_year_month) /
                    static_cast<int>(row.new_year_day)};
}

int month_count(const LunarYearRow& row) { return row.leap_month ? 13 : 12; }

// Bit 0 is the first month and a set bit means 30 days: with the lowest bits 101, positions 0 and
// 2 have 30 days and position 1 has 29. The bits go by position, not by month number.
int length_at(const LunarYearRow& row, int position) { return (row.long_months >> position) & 1u ? 30 : 29; }

// The place of a month in its year: 0 for 正月; a leap month comes right after
// the ordinary month of its number.
int position_of(const LunarYearRow& row, int month, bool leap) {
    // With leap month 4, month 4 is at position 3, its leap month at 4 and month 5 at 5.
    if (leap) return month;
    return month - 1 + (row.leap_month && month > row.leap_month ? 1 : 0);
}

sys_days to_days(const Date& d) { return sys_days{std::chrono::year{d.year} / d.month / d.day}; }

Date from_days(sys_days d) {
    const std::chrono::year_month_day ymd{d};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// Summed month by month, since no later row tells where the last year ends.
sys_days end_of_table() {
    const LunarYearRow& last = kLunarYears[kYears - 1];
    sys_days end = new_year(kLastLunarYear, last);
    for (int i = 0; i < month_count(last); ++i) end += days{length_at(last, i)};
    return end;  // the day after the last
}

// The plain range checks come first because the chrono types keep a month or day in a small
// integer, where an oversized number could turn into a valid one.
bool valid(const Date& d) {
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
           std::chrono::year_month_day{std::chrono::year{d.year}, std::chrono::month{static_cast<unsigned>(d.month)},
                                       std::chrono::day{static_cast<unsigned>(d.day)}}
               .ok();
}

}  // namespace

Date first_lunar_day() { return from_days(new_year(kFirstLunarYear, kLunarYears[0])); }

Date last_lunar_day() { return from_days(end_of_table() - days{1}); }

std::optional<LunarDate> to_lunar(const Date& solar) {
    if (!valid(solar)) return std::nullopt;
    const sys_days d = to_days(solar);
    if (d < new_year(kFirstLunarYear, kLunarYears[0]) || d >= end_of_table()) return std::nullopt;
    // The lunar year that began on or before d: the solar year's or the one before.
    int y = solar.year;
    // The order of the tests matters: 2100 has no row, so it must step back to 2099 before row_of
    // is dereferenced. Otherwise a date ahead of the new year belongs to the year before:
    // 2027-02-05 is in lunar 2026 when that new year falls on 02-06.
    if (y > kLastLunarYear || d < new_year(y, *row_of(y))) --y;
    const LunarYearRow& row = *row_of(y);
    auto offset = (d - new_year(y, row)).count();
    for (int position = 0; position < month_count(row); ++position) {
        const int length = length_at(row, position);
        if (offset < length) {
            const bool leap = row.leap_month && position == row.leap_month;
            // From the leap month on, positions run one ahead of month numbers: with leap month 4,
            // position 3 is month 4, position 4 is leap month 4 and position 5 is month 5.
            const int month = position + 1 - (row.leap_month && position >= row.leap_month ? 1 : 0);
            return LunarDate{y, month, leap, static_cast<int>(offset) + 1};
        }
        offset -= length;
    }
    return std::nullopt;  // not reached: the next year's row begins where this one ends
}

std::optional<Date> to_solar(const LunarDate& lunar) {
    // A length of 0 covers a year outside the table as well as a month it lacks, so row_of below
    // cannot return null.
    const int length = lunar_month_length(lunar.year, lunar.month, lunar.leap);
    if (length == 0 || lunar.day < 1 || lunar.day > length) return std::nullopt;
    const LunarYearRow& row = *row_of(lunar.year);
    sys_days d = new_year(lunar.year, row);
    const int position = position_of(row, lunar.month, lunar.leap);
    for (int i = 0; i < position; ++i) d += days{length_at(row, i)};
    return from_days(d + days{lunar.day - 1});
}

int leap_month(int lunar_year) {
    const LunarYearRow* row = row_of(lunar_year);
    return row ? row->leap_month : 0;
}

int lunar_month_length(int lunar_year, int month, bool leap) {
    const LunarYearRow* row = row_of(lunar_year);
    if (!row || month < 1 || month > 12 || (leap && row->leap_month != month)) return 0;
    return length_at(*row, position_of(*row, month, leap));
}

std::string lunar_date_text(const LunarDate& lunar) {
    static constexpr const char* kMonths[] = {"正月", "二月", "三月", "四月", "五月", "六月",
                                              "七月", "八月", "九月", "十月", "冬月", "腊月"};
    static constexpr const char* kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    // Checks only what the name tables need: day 30 passes even for a month of 29 days.
    if (lunar.month < 1 || lunar.month > 12 || lunar.day < 1 || lunar.day > 30) return {};
    std::string text = "农历 ";
    if (lunar.leap) text += "闰";
    text += kMonths[lunar.month - 1];
    const int tens = lunar.day / 10;
    const int units = lunar.day % 10;
    // Day 10 has to be caught here, or the next branch would write it as 一十. After it, 20 gives
    // 二十, 15 gives 十五 and 29 gives 廿九.
    if (lunar.day <= 10)
        text += std::string("初") + kDigits[lunar.day];
    else if (units == 0)
        text += std::string(kDigits[tens]) + "十";
    else
        text += std::string(tens == 1 ? "十" : "廿") + kDigits[units];
    return text;
}

std::optional<std::string> lunar_text_of(const Date& solar) {
    const std::optional<LunarDate> lunar = to_lunar(solar);
    if (!lunar) return std::nullopt;
    return lunar_date_text(*lunar);
}
