// Writes src/tile/lunar_table.h, the table of lunar years 1901 to 2099, from
// ICU's Chinese calendar. The program reads the table and needs no ICU.
//   lunar_table_gen            prints the table
//   lunar_table_gen FILE       fails unless FILE holds exactly what it prints
//
// ICU is asked about every day from 1901-01-01 to 2100-03-31; a month begins
// on each day 1 and a lunar year on each ordinary month 1 day 1. Each lunar
// year is named after the solar year in which its 正月初一 falls, so ICU's
// cyclic years and eras are never used.
//
// ICU's lunar theory is a few minutes off, and a month begins on the day (in
// China's standard time, UTC+8, since 1929) of its new moon: where a new moon
// falls within minutes of midnight, ICU begins the month a day early or late
// (2027's 正月初一 on 02-07 instead of 02-06). So every month ICU begins from
// 1929 on is checked against the new moon of Meeus' series (Astronomical
// Algorithms, ch. 49; seconds off) with Espenak and Meeus' TT - UT: where the
// new moon falls, by more than kSureMinutes, on the day before or after ICU's
// first day, the month begins on that day, and the row is listed in
// kIcuCorrections. Closer calls keep ICU's day. Before 1929 the calendar kept
// Beijing's local time, and ICU's days are kept as they are.

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Month {
    std::chrono::sys_days first;
    int number = 0;
    bool leap = false;
};

void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "lunar_table_gen: %s: %s\n", what, u_errorName(status));
        std::exit(2);
    }
}

// The true new moon of lunation k (0: 2000-01-06), as a Julian ephemeris day.
double new_moon_jde(double k) {
    const double t = k / 1236.85, t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    const double r = M_PI / 180;
    const double e = 1 - 0.002516 * t - 0.0000074 * t2;
    const double m = (2.5534 + 29.10535670 * k - 0.0000014 * t2 - 0.00000011 * t3) * r;
    const double mp = (201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) * r;
    const double f = (160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) * r;
    const double o = (124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3) * r;
    using std::sin;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * t2 - 0.000000150 * t3 + 0.00000000073 * t4;
    jde += -0.40720 * sin(mp) + 0.17241 * e * sin(m) + 0.01608 * sin(2 * mp) + 0.01039 * sin(2 * f) +
           0.00739 * e * sin(mp - m) - 0.00514 * e * sin(mp + m) + 0.00208 * e * e * sin(2 * m) -
           0.00111 * sin(mp - 2 * f) - 0.00057 * sin(mp + 2 * f) + 0.00056 * e * sin(2 * mp + m) -
           0.00042 * sin(3 * mp) + 0.00042 * e * sin(m + 2 * f) + 0.00038 * e * sin(m - 2 * f) -
           0.00024 * e * sin(2 * mp - m) - 0.00017 * sin(o) - 0.00007 * sin(mp + 2 * m) +
           0.00004 * sin(2 * mp - 2 * f) + 0.00004 * sin(3 * m) + 0.00003 * sin(mp + m - 2 * f) +
           0.00003 * sin(2 * mp + 2 * f) - 0.00003 * sin(mp + m + 2 * f) + 0.00003 * sin(mp - m + 2 * f) -
           0.00002 * sin(mp - m - 2 * f) - 0.00002 * sin(3 * mp + m) + 0.00002 * sin(4 * mp);
    // The planetary arguments.
    const double a[14] = {299.77 + 0.107408 * k - 0.009173 * t2,
                          251.88 + 0.016321 * k,
                          251.83 + 26.651886 * k,
                          349.42 + 36.412478 * k,
                          84.66 + 18.206239 * k,
                          141.74 + 53.303771 * k,
                          207.14 + 2.453732 * k,
                          154.84 + 7.306860 * k,
                          34.52 + 27.261239 * k,
                          207.19 + 0.121824 * k,
                          291.34 + 1.844379 * k,
                          161.72 + 24.198154 * k,
                          239.56 + 25.513099 * k,
                          331.55 + 3.592518 * k};
    const double c[14] = {0.000325, 0.000165, 0.000164, 0.000126, 0.000110, 0.000062, 0.000060,
                          0.000056, 0.000047, 0.000042, 0.000040, 0.000037, 0.000035, 0.000023};
    for (int i = 0; i < 14; ++i) jde += c[i] * sin(a[i] * r);
    return jde;
}

// TT - UT in seconds in the year y (Espenak and Meeus' polynomials, 1920 on).
double delta_t(double y) {
    if (y < 1941) {
        const double t = y - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * t * t * t;
    }
    if (y < 1961) {
        const double t = y - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (y < 1986) {
        const double t = y - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (y < 2005) {
        const double t = y - 2000;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
               0.00002373599 * t * t * t * t * t;
    }
    if (y < 2050) {
        const double t = y - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

// Closer calls than this to midnight are left to ICU.
constexpr double kSureMinutes = 1.5;

struct Correction {
    std::chrono::sys_days icu_first;
    int shift = 0;         // the true first day minus ICU's
    double minutes = 0.0;  // the new moon's time of day, UTC+8
};

// Moves the first day of each month whose new moon falls on another day;
// returns what it moved.
std::vector<Correction> correct_new_moons(std::vector<Month>& months) {
    using namespace std::chrono;
    std::vector<Correction> corrections;
    for (Month& month : months) {
        const year_month_day ymd{month.first};
        if (ymd.year() < year{1929}) continue;
        // Julian day number of the first day (at its noon).
        const double jdn = static_cast<double>(month.first.time_since_epoch().count()) + 2440588.0;
        const double k0 = std::round((jdn - 2451550.09766) / 29.530588861);
        double jde = new_moon_jde(k0);
        for (double k : {k0 - 1, k0 + 1})
            if (std::fabs(new_moon_jde(k) - jdn) < std::fabs(jde - jdn)) jde = new_moon_jde(k);
        const double y =
            static_cast<double>(static_cast<int>(ymd.year())) + (static_cast<unsigned>(ymd.month()) - 0.5) / 12.0;
        const double china = jde - delta_t(y) / 86400 + 8.0 / 24 + 0.5;  // days, 0 at a midnight
        const double day = std::floor(china);
        const double minutes = (china - day) * 1440;
        const int shift = static_cast<int>(std::lround(day - jdn));
        if (shift == 0) continue;
        if (shift < -1 || shift > 1) {
            std::fprintf(stderr, "lunar_table_gen: ICU's month %d of %d-%02u-%02u is %d days off its new moon\n",
                         month.number, static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                         static_cast<unsigned>(ymd.day()), shift);
            std::exit(2);
        }
        if (std::min(minutes, 1440 - minutes) < kSureMinutes) continue;
        corrections.push_back({month.first, shift, minutes});
        month.first += days{shift};
    }
    return corrections;
}

std::vector<Month> months_from_icu() {
    using namespace std::chrono;
    UErrorCode status = U_ZERO_ERROR;
    // Both calendars in one zone and asked at noon: ICU turns the instant into
    // that zone's day, and the Chinese calendar does its astronomy in China's
    // time itself, so the zone only has to be the same for both.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(utc->clone(), icu::Locale("en@calendar=chinese"), status));
    check(status, "the Chinese calendar");
    icu::GregorianCalendar gregorian(utc->clone(), status);
    check(status, "the Gregorian calendar");

    std::vector<Month> months;
    for (sys_days d = sys_days{year{1901} / 1 / 1}; d <= sys_days{year{2100} / 3 / 31}; d += days{1}) {
        const year_month_day ymd{d};
        gregorian.clear();
        gregorian.set(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())) - 1,
                      static_cast<int>(static_cast<unsigned>(ymd.day())), 12, 0, 0);
        chinese->setTime(gregorian.getTime(status), status);
        const int day = chinese->get(UCAL_DATE, status);
        const int month = chinese->get(UCAL_MONTH, status) + 1;
        const bool leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
        check(status, "a day's fields");
        if (day == 1) months.push_back({d, month, leap});
    }
    return months;
}

std::string table_text() {
    using namespace std::chrono;
    std::vector<Month> months = months_from_icu();
    const std::vector<Correction> corrections = correct_new_moons(months);
    std::ostringstream out;
    out << "#pragma once\n"
           "// Generated by tools/lunar_table_gen.cpp from ICU's Chinese calendar, with\n"
           "// the months ICU begins a day off their new moon corrected (listed at the\n"
           "// end): do not edit.\n"
           "// One row per lunar year 1901..2099: its months in order, bit i set when\n"
           "// the i-th month has 30 days (else 29); the ordinary month after which its\n"
           "// leap month comes (0: none); the solar month and day of its 正月初一.\n"
           "\n"
           "#include <cstdint>\n"
           "\n"
           "struct LunarYearRow {\n"
           "    std::uint16_t long_months;\n"
           "    std::uint8_t leap_month;\n"
           "    std::uint8_t new_year_month;\n"
           "    std::uint8_t new_year_day;\n"
           "};\n"
           "\n"
           "inline constexpr int kLunarTableFirstYear = 1901;\n"
           "\n"
           "// clang-format off\n"
           "inline constexpr LunarYearRow kLunarYears[] = {\n";
    int rows = 0;
    for (std::size_t i = 0; i < months.size(); ++i) {
        if (months[i].number != 1 || months[i].leap) continue;
        const year_month_day start{months[i].first};
        const int y = static_cast<int>(start.year());
        if (y < 1901 || y > 2099) continue;
        unsigned long_months = 0;
        int leap_month = 0;
        std::size_t j = i;
        for (int position = 0;; ++position, ++j) {
            if (j + 1 >= months.size()) {
                std::fprintf(stderr, "lunar_table_gen: lunar year %d runs past the days asked\n", y);
                std::exit(2);
            }
            if (months[j].leap) leap_month = months[j].number;
            const auto length = (months[j + 1].first - months[j].first).count();
            if (length == 30) long_months |= 1u << position;
            if (length != 29 && length != 30) {
                std::fprintf(stderr, "lunar_table_gen: a month of %d days in lunar year %d\n", static_cast<int>(length),
                             y);
                std::exit(2);
            }
            if (months[j + 1].number == 1 && !months[j + 1].leap) break;
        }
        char line[96];
        std::snprintf(line, sizeof line, "    {0x%04x, %2d, %u, %2u},  // %d\n", long_months, leap_month,
                      static_cast<unsigned>(start.month()), static_cast<unsigned>(start.day()), y);
        out << line;
        ++rows;
    }
    out << "};\n"
           "\n"
           "// Where the table departs from ICU's Chinese calendar: months whose new moon\n"
           "// falls on the day before (-1) or after (+1) the day ICU begins them.\n"
           "struct LunarIcuCorrection {\n"
           "    int year, month, day;  // ICU's first day of the month\n"
           "    int shift;             // the true first day minus ICU's\n"
           "};\n"
           "\n"
           "inline constexpr LunarIcuCorrection kIcuCorrections[] = {\n";
    for (const Correction& c : corrections) {
        const year_month_day icu{c.icu_first};
        const year_month_day first{c.icu_first + days{c.shift}};
        const int minutes = static_cast<int>(c.minutes);
        char line[128];
        std::snprintf(line, sizeof line, "    {%d, %2u, %2u, %+d},  // new moon %d-%02u-%02u %02d:%02d UTC+8\n",
                      static_cast<int>(icu.year()), static_cast<unsigned>(icu.month()),
                      static_cast<unsigned>(icu.day()), c.shift, static_cast<int>(first.year()),
                      static_cast<unsigned>(first.month()), static_cast<unsigned>(first.day()), minutes / 60,
                      minutes % 60);
        out << line;
    }
    out << "};\n"
           "// clang-format on\n";
    if (rows != 2099 - 1901 + 1) {
        std::fprintf(stderr, "lunar_table_gen: %d lunar years found\n", rows);
        std::exit(2);
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = table_text();
    if (argc < 2) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (stored != text) {
        std::fprintf(stderr, "lunar_table_gen: %s is not what ICU gives; write it anew: lunar_table_gen > %s\n",
                     argv[1], argv[1]);
        return 1;
    }
    return 0;
}
