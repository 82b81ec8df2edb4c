// The lunar table, the next-occurrence rule, the count texts and the rule
// store's values. Qt-free: also run under wine on the mingw build.
#include "tile/repeat_rule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "store/value_codec.h"
#include "tile/lunar_calendar.h"

namespace {

constexpr RepeatKind kNone = RepeatKind::none;
constexpr RepeatKind kSolar = RepeatKind::yearly_solar;
constexpr RepeatKind kLunar = RepeatKind::yearly_lunar;
constexpr RepeatKind kSince = RepeatKind::days_since;

// Signed: from 2027-05-02 to 2027-05-01 is -1. It counts through std::chrono, so the expected
// counts do not lean on the code under test. Both dates must exist.
std::int64_t days_between(const Date& from, const Date& to) {
    using namespace std::chrono;
    return (sys_days{year{to.year} / to.month / to.day} - sys_days{year{from.year} / from.month / from.day}).count();
}

TEST(LunarCalendar, ConvertsKnownDatesBothWaysAndRefusesWhatIsNotInTheTable) {
    EXPECT_EQ(first_lunar_day(), (Date{1901, 2, 19}));
    EXPECT_EQ(last_lunar_day(), (Date{2100, 2, 8}));
    struct Case {
        const char* what;
        Date solar;
        std::optional<LunarDate> lunar;
    };
    // A lunar year carries the number of the solar year in which it begins, so January and early
    // February still belong to the year before: 2024-02-09 is in 2023. The three 2023 rows around
    // the leap month pin both its ends: 30 days of the ordinary second month up to 03-21, then 29
    // leap days from 03-22 to 04-19.
    const Case cases[] = {
        {"first day of the table", {1901, 2, 19}, LunarDate{1901, 1, false, 1}},
        {"last day of the table", {2100, 2, 8}, LunarDate{2099, 12, false, 30}},
        {"2099-12-31", {2099, 12, 31}, LunarDate{2099, 11, false, 20}},
        {"春节 2028", {2028, 1, 26}, LunarDate{2028, 1, false, 1}},
        // Months whose new moon falls minutes from midnight (ICU is a day off).
        {"春节 2027", {2027, 2, 6}, LunarDate{2027, 1, false, 1}},
        {"2026's 腊月 has 29 days", {2027, 2, 5}, LunarDate{2026, 12, false, 29}},
        {"春节 2030", {2030, 2, 3}, LunarDate{2030, 1, false, 1}},
        {"2018 十月初一", {2018, 11, 8}, LunarDate{2018, 10, false, 1}},
        {"2023 闰二月初一", {2023, 3, 22}, LunarDate{2023, 2, true, 1}},
        {"2023 二月三十, before the leap month", {2023, 3, 21}, LunarDate{2023, 2, false, 30}},
        {"2023 三月初一, after the leap month", {2023, 4, 20}, LunarDate{2023, 3, false, 1}},
        {"2020 闰四月初一", {2020, 5, 23}, LunarDate{2020, 4, true, 1}},
        {"2033 闰冬月初一", {2033, 12, 22}, LunarDate{2033, 11, true, 1}},
        {"腊月 of the year before, in January", {2024, 2, 9}, LunarDate{2023, 12, false, 30}},
        {"the day before the table", {1901, 2, 18}, std::nullopt},
        {"the day after the table", {2100, 2, 9}, std::nullopt},
        {"9999-12-31", {9999, 12, 31}, std::nullopt},
        {"a date that does not exist", {2023, 2, 30}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(to_lunar(c.solar), c.lunar);
        // Rows without a lunar date have nothing to convert back; the refusals in that direction
        // are tested below.
        if (c.lunar) {
            EXPECT_EQ(to_solar(*c.lunar), c.solar);
        }
    }

    struct Missing {
        const char* what;
        LunarDate lunar;
    };
    // Every field is checked against the year's own months, not just against a general range. Day
    // 30 exists in the ordinary second month of 2023 but not in its leap one, and a leap month is
    // refused unless the year has exactly that one.
    const Missing missing[] = {
        {"a leap month the year lacks", {2024, 2, true, 1}},
        {"a leap month of another number", {2023, 3, true, 1}},
        {"day 30 of a month of 29", {2024, 12, false, 30}},
        {"day 30 of a leap month of 29", {2023, 2, true, 30}},
        {"day 0", {2024, 1, false, 0}},
        {"month 13", {2024, 13, false, 1}},
        {"month 0", {2024, 0, false, 1}},
        {"lunar year 1900", {1900, 12, false, 1}},
        {"lunar year 2100", {2100, 1, false, 1}},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.what);
        EXPECT_EQ(to_solar(m.lunar), std::nullopt);
    }

    EXPECT_EQ(leap_month(2023), 2);
    EXPECT_EQ(leap_month(2020), 4);
    EXPECT_EQ(leap_month(2033), 11);
    // Zero stands for a year without a leap month and also for a year outside the table, as the
    // next line shows; a caller that must tell them apart has to check the range itself.
    EXPECT_EQ(leap_month(2024), 0);
    EXPECT_EQ(leap_month(1900), 0);
    EXPECT_EQ(lunar_month_length(2023, 2, false), 30);
    EXPECT_EQ(lunar_month_length(2023, 2, true), 29);
    EXPECT_EQ(lunar_month_length(2024, 12, false), 29);
    // A month that does not exist has length 0, so no day number from 1 upwards can pass a
    // comparison with it.
    EXPECT_EQ(lunar_month_length(2024, 2, true), 0);
    EXPECT_EQ(lunar_month_length(2100, 1, false), 0);
}

TEST(LunarCalendar, NamesTheLunarDateAsTheEditorShowsIt) {
    struct Case {
        LunarDate lunar;
        const char* want;
    };
    // The text names month and day but not the year. Months 11 and 12 have names of their own, and
    // days change their prefix at 11 and 21, with 10 and 20 as special forms. The date need not be
    // in the table: day 30 of 2023's leap month is written out here, although the conversion to a
    // solar date refuses it.
    const Case cases[] = {
        {{2026, 1, false, 1}, "农历 正月初一"},   {{2023, 2, true, 30}, "农历 闰二月三十"},
        {{2025, 3, false, 10}, "农历 三月初十"},  {{2025, 10, false, 11}, "农历 十月十一"},
        {{2025, 11, false, 19}, "农历 冬月十九"}, {{2025, 12, false, 20}, "农历 腊月二十"},
        {{2020, 4, true, 21}, "农历 闰四月廿一"}, {{2025, 9, false, 29}, "农历 九月廿九"},
        {{2033, 11, true, 2}, "农历 闰冬月初二"}, {{2025, 8, false, 15}, "农历 八月十五"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(lunar_date_text(c.lunar), c.want);
    }
    // From a solar date the text goes through the table, so a day outside it gives no value, while
    // a lunar date with an impossible month or day gives an empty text.
    EXPECT_EQ(lunar_text_of(Date{2023, 3, 22}), "农历 闰二月初一");
    EXPECT_EQ(lunar_text_of(Date{2027, 2, 6}), "农历 正月初一");
    EXPECT_EQ(lunar_text_of(Date{1901, 2, 18}), std::nullopt);
    EXPECT_EQ(lunar_date_text(LunarDate{2025, 13, false, 1}), "");
    EXPECT_EQ(lunar_date_text(LunarDate{2025, 1, false, 31}), "");
}

TEST(NextOccurrence, GivesTheDateOnOrAfterTodayAndItsCount) {
    struct Case {
        const char* what;
        Date today;
        RepeatKind kind;
        Date original;
        Date want;
        // Rows that leave this out expect success.
        RepeatProblem problem = RepeatProblem::none;
    };
    constexpr RepeatProblem kOutside = RepeatProblem::outside_lunar_range;
    // Yearly dates are worked out from the original, not from the previous occurrence, so 29 Feb
    // falls to the 28th in 2027 and returns to the 29th in 2028. Lunar rules search from today's
    // lunar year: 2027-01-01 is still in lunar 2026, whose last month has 29 days, so day 30 lands
    // on 2027-02-05. A leap-month original moves to the ordinary month in later years. An original
    // still ahead is returned as it is, if the table covers it for a lunar rule. On a problem the
    // original date comes back with the reason.
    const Case cases[] = {
        {"solar: later this year", {2027, 1, 1}, kSolar, {1990, 5, 1}, {2027, 5, 1}},
        {"solar: today counts", {2027, 5, 1}, kSolar, {1990, 5, 1}, {2027, 5, 1}},
        {"solar: yesterday moves to next year", {2027, 5, 2}, kSolar, {1990, 5, 1}, {2028, 5, 1}},
        {"solar: an original still ahead is the first", {2027, 1, 1}, kSolar, {2030, 7, 1}, {2030, 7, 1}},
        {"solar: 29 Feb in a year without it", {2027, 1, 1}, kSolar, {2024, 2, 29}, {2027, 2, 28}},
        {"solar: 29 Feb on its 28th, today", {2027, 2, 28}, kSolar, {2024, 2, 29}, {2027, 2, 28}},
        {"solar: 29 Feb back in a leap year", {2027, 3, 1}, kSolar, {2024, 2, 29}, {2028, 2, 29}},
        {"solar: 29 Feb in 2100, no leap year", {2099, 3, 1}, kSolar, {2096, 2, 29}, {2100, 2, 28}},
        {"solar: 1901-02-19", {2027, 1, 1}, kSolar, {1901, 2, 19}, {2027, 2, 19}},
        {"solar: 9999-12-31 ahead", {2027, 1, 1}, kSolar, {9999, 12, 31}, {9999, 12, 31}},
        {"solar: nothing after 9999",
         {9999, 12, 31},
         kSolar,
         {2000, 1, 1},
         {2000, 1, 1},
         RepeatProblem::after_year_9999},
        {"lunar: 春节 comes back", {2027, 1, 1}, kLunar, {2026, 2, 17}, {2027, 2, 6}},
        {"lunar: 春节 passed, next year's", {2027, 3, 1}, kLunar, {2026, 2, 17}, {2028, 1, 26}},
        {"lunar: 腊月三十 on 廿九 of 2026's short 腊月", {2027, 1, 1}, kLunar, {2024, 2, 9}, {2027, 2, 5}},
        {"lunar: the original day itself, today", {2026, 9, 25}, kLunar, {2026, 9, 25}, {2026, 9, 25}},
        {"lunar: today counts", {2027, 9, 15}, kLunar, {2026, 9, 25}, {2027, 9, 15}},
        {"lunar: yesterday moves to next lunar year", {2027, 9, 16}, kLunar, {2026, 9, 25}, {2028, 10, 3}},
        {"lunar: day 30 on day 29 of a short month", {2025, 6, 1}, kLunar, {2024, 2, 9}, {2026, 2, 16}},
        {"lunar: day 30 kept where the month has it", {2025, 3, 1}, kLunar, {2025, 2, 27}, {2026, 3, 18}},
        {"lunar: 2023 闰二月 in the ordinary month next year", {2023, 6, 1}, kLunar, {2023, 3, 22}, {2024, 3, 10}},
        {"lunar: 2023 闰二月 ahead, not its ordinary month", {2023, 2, 1}, kLunar, {2023, 3, 22}, {2023, 3, 22}},
        {"lunar: 2020 闰四月廿九 in 四月", {2021, 1, 1}, kLunar, {2020, 6, 20}, {2021, 6, 9}},
        {"lunar: 2020 闰四月 in 2058's ordinary 四月, not its 闰四月",
         {2058, 1, 1},
         kLunar,
         {2020, 6, 20},
         {2058, 5, 21}},
        {"lunar: 1901-02-19", {2027, 3, 1}, kLunar, {1901, 2, 19}, {2028, 1, 26}},
        {"lunar: 2099-12-31 ahead", {2027, 1, 1}, kLunar, {2099, 12, 31}, {2099, 12, 31}},
        {"lunar: from 2099-12-31 into January 2100", {2099, 12, 31}, kLunar, {2026, 2, 16}, {2100, 2, 7}},
        {"lunar: next 正月 after the table", {2099, 12, 31}, kLunar, {2026, 2, 17}, {2026, 2, 17}, kOutside},
        {"lunar: today after the table", {2100, 3, 1}, kLunar, {2026, 2, 17}, {2026, 2, 17}, kOutside},
        {"lunar: original before 1901-02-19", {2027, 1, 1}, kLunar, {1901, 2, 18}, {1901, 2, 18}, kOutside},
        {"lunar: 9999-12-31", {2027, 1, 1}, kLunar, {9999, 12, 31}, {9999, 12, 31}, kOutside},
        {"none: yesterday stays", {2027, 5, 2}, kNone, {2027, 5, 1}, {2027, 5, 1}},
        {"none: 9999-12-31", {2027, 1, 1}, kNone, {9999, 12, 31}, {9999, 12, 31}},
        {"days since: yesterday stays", {2027, 5, 2}, kSince, {2027, 5, 1}, {2027, 5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A time inside the day, not midnight, makes the rounding of the count visible.
        const LocalTime now = make_local_time(c.today.year, c.today.month, c.today.day, 9, 30);
        const Occurrence o = next_occurrence(RepeatRule{c.kind, c.original}, now);
        EXPECT_EQ(o.date, c.want);
        // The count is the time left until the date's midnight, in whole days rounded down. At
        // 09:30 tomorrow is 14.5 hours away, giving 0; today began 9.5 hours ago, giving -1;
        // yesterday gives -2. Rounding towards zero would make today and tomorrow equal. The rule
        // holds for rows with a problem too, counted to the original date.
        EXPECT_EQ(o.problem, c.problem);
        // At 09:30 the date n days ahead has the count n - 1 (today: -1).
        EXPECT_EQ(o.count, days_between(c.today, c.want) - 1);
    }
}

TEST(NextOccurrence, MovesOnAtMidnight) {
    const RepeatRule birthday{kSolar, {1990, 5, 1}};
    // The last microsecond of the day still belongs to it, so a birthday is not moved on early.
    EXPECT_EQ(next_occurrence(birthday, make_local_time(2027, 5, 1, 23, 59, 59, 999999)).date, (Date{2027, 5, 1}));
    const Occurrence after = next_occurrence(birthday, make_local_time(2027, 5, 2));
    EXPECT_EQ(after.date, (Date{2028, 5, 1}));
    // At exactly midnight nothing is rounded away, so the count is the full number of days:
    // 2027-05-02 to 2028-05-01 is 365, because 29 Feb 2028 lies between.
    EXPECT_EQ(after.count, 365);
}

TEST(CountText, ShowsDaysSinceOnlyForAPassedDaysSinceDate) {
    struct Case {
        const char* what;
        const char* mode;
        std::int64_t count;
        RepeatKind kind;
        const char* want;
    };
    // Normal mode shows count + 1 and urgent mode the count itself, so 5 reads as 6 or 5. A
    // days-since date switches to the passed form from -2 downwards, in both modes alike, with
    // -count - 1 days: -41 gives 40. At -1 it is still today and the usual text stays. The last
    // row has that same -1, since a count taken at exactly midnight the day after is not rounded
    // down, and the text depends on the count alone.
    const Case cases[] = {
        {"today, normal", kNormalMode, -1, kNone, "0天"},
        {"today, urgent", kUrgentMode, -1, kNone, "-1天"},
        {"yesterday, none stays negative", kNormalMode, -2, kNone, "-1天"},
        {"yesterday, days since, normal", kNormalMode, -2, kSince, "已过1天"},
        {"yesterday, days since, urgent", kUrgentMode, -2, kSince, "已过1天"},
        {"40 days ago, days since", kNormalMode, -41, kSince, "已过40天"},
        {"today, days since, normal", kNormalMode, -1, kSince, "0天"},
        {"today, days since, urgent", kUrgentMode, -1, kSince, "-1天"},
        {"ahead, days since", kNormalMode, 5, kSince, "6天"},
        {"ahead, yearly", kUrgentMode, 5, kLunar, "5天"},
        {"at midnight the day after, days since", kNormalMode, -1, kSince, "0天"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(count_text(c.mode, c.count, c.kind), c.want);
    }
}

TEST(RepeatRuleStore, WritesKindAndOriginalDateAndReadsThemBack) {
    // These texts are the stored format: existing stores hold them, so a changed kind name or
    // order would make old rules unreadable.
    EXPECT_EQ(to_value(RepeatRule{kLunar, {2023, 3, 22}}),
              (Value{std::string("yearly_lunar"), std::string("2023-03-22")}));
    // The year is padded to four digits even for year 1.
    EXPECT_EQ(to_value(RepeatRule{kSolar, {1, 2, 3}}), (Value{std::string("yearly_solar"), std::string("0001-02-03")}));
    for (RepeatKind kind : {kNone, kSolar, kLunar, kSince}) {
        SCOPED_TRACE(kind_name(kind));
        // A leap day makes the round trip also show that the date check knows leap years.
        const RepeatRule rule{kind, {2024, 2, 29}};
        // Goes through the encoded bytes, not just the value, so the codec is part of the round
        // trip. Success means a rule and an empty error text.
        const RuleReading back = repeat_rule_from_bytes(encode_value(to_value(rule)));
        EXPECT_EQ(back.rule, rule);
        EXPECT_EQ(back.error, "");
    }
    // Reading is more lenient than writing: month and day may lack their leading zero, and the
    // rule is the same.
    const RuleReading typed = repeat_rule_from_value(Value{std::string("days_since"), std::string("2024-2-9")});
    EXPECT_EQ(typed.rule, (RepeatRule{kSince, {2024, 2, 9}}));
}

TEST(RepeatRuleStore, RefusesBadValuesWithAReason) {
    // A valid rule, so that the shortened copy below fails for its missing three bytes and nothing
    // else.
    const std::string good = encode_value(Value{std::string("yearly_solar"), std::string("2024-02-29")});
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const auto text = [](const char* s) { return Item{std::string(s)}; };
    // Checks are told apart by breaking one thing at a time: the encoding, then the shape, then
    // the kind, then the date. The rows with an unknown kind carry a good date, and those with a
    // bad date a known kind. The six-text record has a valid date in second place and is still
    // refused for its length. Kind names are compared with their case, and even the kind "none"
    // needs a real date, within four-digit years.
    const Case cases[] = {
        {"not an encoded value", "garbage", "unreadable value"},
        {"empty bytes", "", "unreadable value"},
        {"cut short", good.substr(0, good.size() - 3), "unreadable value"},
        {"one text", encode_value(Value{text("yearly_solar")}), "a repeat rule is a list of two texts"},
        {"three texts", encode_value(Value{text("yearly_solar"), text("2024-02-29"), text("x")}),
         "a repeat rule is a list of two texts"},
        {"a number for the date", encode_value(Value{text("yearly_solar"), Item{std::int64_t{20240229}}}),
         "a repeat rule is a list of two texts"},
        {"a task record",
         encode_value(Value{text("a"), text("2024-02-29"), text("0"), text("#080808"), text("abcde"), text("white")}),
         "a repeat rule is a list of two texts"},
        {"unknown kind", encode_value(Value{text("weekly"), text("2024-02-29")}), "unknown repeat kind"},
        {"empty kind", encode_value(Value{text(""), text("2024-02-29")}), "unknown repeat kind"},
        {"kind in other case", encode_value(Value{text("Yearly_Solar"), text("2024-02-29")}), "unknown repeat kind"},
        {"29 Feb of a common year", encode_value(Value{text("yearly_solar"), text("2023-02-29")}),
         "the original date is not a date"},
        {"slashes", encode_value(Value{text("yearly_lunar"), text("2023/03/22")}), "the original date is not a date"},
        {"empty date", encode_value(Value{text("days_since"), text("")}), "the original date is not a date"},
        {"year 10000", encode_value(Value{text("none"), text("10000-01-01")}), "the original date is not a date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RuleReading r = repeat_rule_from_bytes(c.bytes);
        // A refused value yields no rule at all, not a default one, so a caller can tell damage
        // from a rule of kind none.
        EXPECT_EQ(r.rule, std::nullopt);
        // Compares the beginning of the message, which leaves room for details after the fixed
        // reason.
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    }
}

}  // namespace
