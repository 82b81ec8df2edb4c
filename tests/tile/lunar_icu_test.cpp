// The lunar table against ICU's Chinese calendar on every day it covers.
#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

#include "tile/lunar_calendar.h"

namespace {

TEST(LunarCalendar, AgreesWithIcuOnEveryDayOfTheTable) {
    using namespace std::chrono;
    UErrorCode status = U_ZERO_ERROR;
    // One zone for both calendars, asked at noon: see tools/lunar_table_gen.cpp.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(utc->clone(), icu::Locale("en@calendar=chinese"), status));
    icu::GregorianCalendar gregorian(utc->clone(), status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    const Date first = first_lunar_day();
    const Date last = last_lunar_day();
    ASSERT_EQ(first, (Date{1901, 2, 19}));
    ASSERT_EQ(last, (Date{2100, 2, 8}));
    int days_checked = 0;
    int failures = 0;
    LunarDate previous;
    for (sys_days d = sys_days{year{first.year} / first.month / first.day};
         d <= sys_days{year{last.year} / last.month / last.day}; d += days{1}) {
        const year_month_day ymd{d};
        const Date solar{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day()))};
        gregorian.clear();
        gregorian.set(solar.year, solar.month - 1, solar.day, 12, 0, 0);
        chinese->setTime(gregorian.getTime(status), status);
        // ICU's extended year counts from 2637 BC; the table names a lunar
        // year by the solar year of its 正月初一.
        const LunarDate icu{chinese->get(UCAL_EXTENDED_YEAR, status) - 2637, chinese->get(UCAL_MONTH, status) + 1,
                            chinese->get(UCAL_IS_LEAP_MONTH, status) != 0, chinese->get(UCAL_DATE, status)};
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

        const std::optional<LunarDate> ours = to_lunar(solar);
        bool ok = ours == icu && to_solar(icu) == solar;
        if (icu.leap) ok = ok && leap_month(icu.year) == icu.month;
        // The day before a month begins is that month's length.
        if (icu.day == 1 && days_checked > 0)
            ok = ok && lunar_month_length(previous.year, previous.month, previous.leap) == previous.day;
        if (!ok && ++failures <= 10) {
            ADD_FAILURE() << solar.year << "-" << solar.month << "-" << solar.day << ": ICU " << icu.year << " "
                          << (icu.leap ? "leap " : "") << icu.month << "-" << icu.day << ", table "
                          << (ours ? std::to_string(ours->year) + (ours->leap ? " leap " : " ") +
                                         std::to_string(ours->month) + "-" + std::to_string(ours->day)
                                   : std::string("none"));
        }
        previous = icu;
        ++days_checked;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(days_checked, 72674);
}

}  // namespace
