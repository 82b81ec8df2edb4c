// The lunar table against ICU's Chinese calendar on every day it covers, with
// the months the table corrects (kIcuCorrections) begun on their true day.
#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tile/lunar_calendar.h"
#include "tile/lunar_table.h"

namespace {

using namespace std::chrono;

Date date_of(sys_days d) {
    const year_month_day ymd{d};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

sys_days days_of(const Date& d) { return sys_days{year{d.year} / d.month / d.day}; }

std::string text(const LunarDate& l) {
    return std::to_string(l.year) + (l.leap ? " leap " : " ") + std::to_string(l.month) + "-" + std::to_string(l.day);
}

bool same_month(const LunarDate& a, const LunarDate& b) {
    return a.year == b.year && a.month == b.month && a.leap == b.leap;
}

TEST(LunarCalendar, AgreesWithIcuOnEveryDayOfTheTable) {
    UErrorCode status = U_ZERO_ERROR;
    // One zone for both calendars, asked at noon: see tools/lunar_table_gen.cpp.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(utc->clone(), icu::Locale("en@calendar=chinese"), status));
    icu::GregorianCalendar gregorian(utc->clone(), status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    ASSERT_EQ(first_lunar_day(), (Date{1901, 2, 19}));
    ASSERT_EQ(last_lunar_day(), (Date{2100, 2, 8}));
    const sys_days first = days_of(first_lunar_day());
    const sys_days last = days_of(last_lunar_day());

    std::vector<LunarDate> icu;
    for (sys_days d = first; d <= last; d += days{1}) {
        const Date solar = date_of(d);
        gregorian.clear();
        gregorian.set(solar.year, solar.month - 1, solar.day, 12, 0, 0);
        chinese->setTime(gregorian.getTime(status), status);
        // ICU's extended year counts from 2637 BC; the table names a lunar
        // year by the solar year of its 正月初一.
        icu.push_back(LunarDate{chinese->get(UCAL_EXTENDED_YEAR, status) - 2637, chinese->get(UCAL_MONTH, status) + 1,
                                chinese->get(UCAL_IS_LEAP_MONTH, status) != 0, chinese->get(UCAL_DATE, status)});
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    }
    ASSERT_EQ(icu.size(), 72674u);

    // ICU's answers with the corrected months begun a day earlier or later.
    std::vector<LunarDate> want = icu;
    for (const LunarIcuCorrection& c : kIcuCorrections) {
        const std::size_t i = static_cast<std::size_t>((days_of(Date{c.year, c.month, c.day}) - first).count());
        ASSERT_TRUE(i > 0 && i < icu.size() && icu[i].day == 1)
            << c.year << "-" << c.month << "-" << c.day << " is not where ICU begins a month";
        std::size_t j = i;
        if (c.shift < 0) {
            want[i - 1] = LunarDate{icu[i].year, icu[i].month, icu[i].leap, 1};
            for (; j < icu.size() && same_month(icu[j], icu[i]); ++j) ++want[j].day;
        } else {
            want[i] = LunarDate{icu[i - 1].year, icu[i - 1].month, icu[i - 1].leap, icu[i - 1].day + 1};
            for (++j; j < icu.size() && same_month(icu[j], icu[i]); ++j) --want[j].day;
        }
    }

    int failures = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Date solar = date_of(first + days{static_cast<int>(i)});
        const LunarDate& w = want[i];
        const std::optional<LunarDate> ours = to_lunar(solar);
        bool ok = ours == w && to_solar(w) == solar;
        if (w.leap) ok = ok && leap_month(w.year) == w.month;
        // The day before a month begins is that month's length.
        if (w.day == 1 && i > 0)
            ok = ok && lunar_month_length(want[i - 1].year, want[i - 1].month, want[i - 1].leap) == want[i - 1].day;
        if (!ok && ++failures <= 10)
            ADD_FAILURE() << solar.year << "-" << solar.month << "-" << solar.day << ": ICU " << text(icu[i])
                          << ", wanted " << text(w) << ", table " << (ours ? text(*ours) : std::string("none"));
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
