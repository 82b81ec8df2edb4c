#pragma once
// The Chinese lunar calendar from 1901-02-19 (正月初一 of lunar year 1901) to
// 2100-02-08 (the last day of lunar year 2099), read from a table generated
// from ICU (lunar_table.h), so Linux and Windows count the same without ICU.
// The table begins eight months a day off ICU's: those whose new moon falls
// minutes from midnight in China, which ICU's lunar theory puts on the wrong
// side (春节 2027 is 02-06, ICU says 02-07). A lunar year is named by the
// solar year in which its 正月初一 falls.

#include <optional>
#include <string>

#include "store/task_record.h"

struct LunarDate {
    int year = 0;
    int month = 0;  // 1..12
    bool leap = false;
    int day = 0;  // 1..30
    bool operator==(const LunarDate&) const = default;
};

inline constexpr int kFirstLunarYear = 1901;
inline constexpr int kLastLunarYear = 2099;

// The first and the last solar day the table covers.
Date first_lunar_day();
Date last_lunar_day();

// nullopt outside first_lunar_day() .. last_lunar_day() (or for a date that
// does not exist).
std::optional<LunarDate> to_lunar(const Date& solar);

// nullopt for a lunar year outside the table, a month that year lacks (a leap
// month it does not have) or a day beyond the month's length.
std::optional<Date> to_solar(const LunarDate& lunar);

// The ordinary month after which the year's leap month comes; 0 when the
// year has none or lies outside the table.
int leap_month(int lunar_year);

// 29 or 30; 0 for a month the year lacks or a year outside the table.
int lunar_month_length(int lunar_year, int month, bool leap);

// "农历 正月初一", "农历 闰二月三十", "农历 冬月廿九", "农历 腊月初十": the
// month names of the common calendars (正月, 二月 .. 十月, 冬月, 腊月) and the
// days 初一..初十, 十一..十九, 二十, 廿一..廿九, 三十.
std::string lunar_date_text(const LunarDate& lunar);

// The text of the lunar date of a solar date, as the editor shows it beside
// the date field; nullopt outside the table.
std::optional<std::string> lunar_text_of(const Date& solar);
