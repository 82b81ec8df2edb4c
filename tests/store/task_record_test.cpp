/*
 * Checks how task records are parsed, counted, shown, sorted, tagged and read back from stored
 * bytes. Most tests walk a table of inputs and expected results, with nullopt standing for a
 * refusal. Times are passed in as arguments, which keeps the counts fixed; the two zone tests
 * instead change TZ for the whole process and must put it back. The last tests hold the fast byte
 * reader to the full decoder, first on whole values and then on a stored record with single bytes
 * changed.
 */
#include "store/task_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/value_codec.h"

namespace {

TEST(ParseDate, AcceptsOnlyRealDatesInTheStrictForm) {
    struct Case {
        const char* text;
        std::optional<Date> want;
    };
    // The year needs exactly four digits, while month and day may have one or two. The day must
    // exist in its month: 2000 is a leap year because 400 divides it, 1900 is not. Blanks, other
    // separators, trailing characters and full-width digits are refused rather than skipped or
    // converted.
    const Case cases[] = {
        {"2022-06-07", Date{2022, 6, 7}},
        {"2022-6-7", Date{2022, 6, 7}},
        {"2024-2-29", Date{2024, 2, 29}},
        {"2000-02-29", Date{2000, 2, 29}},
        {"0001-01-01", Date{1, 1, 1}},
        {"9999-12-31", Date{9999, 12, 31}},
        {"2022-2-29", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2022-13-01", std::nullopt},
        {"2022-0-10", std::nullopt},
        {"2022-04-31", std::nullopt},
        {"2022-04-00", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"22-06-07", std::nullopt},
        {"02022-06-07", std::nullopt},
        {"2022-006-07", std::nullopt},
        {"2022-06-007", std::nullopt},
        {"2022/06/07", std::nullopt},
        {" 2022-06-07", std::nullopt},
        {"2022-06-07 ", std::nullopt},
        {"2022-06-07x", std::nullopt},
        {"2022-06-", std::nullopt},
        {"2022--07", std::nullopt},
        {"２０２２-06-07", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_date(c.text), c.want);
    }
}

TEST(DayCount, FloorsWholeDaysFromNowToTheTargetMidnight) {
    const Date today{2024, 3, 1};
    struct Case {
        const char* what;
        LocalTime now;
        Date target;
        std::int64_t want;
    };
    const LocalTime morning = make_local_time(2024, 3, 1, 9, 30);
    const LocalTime midnight = make_local_time(2024, 3, 1);
    // At 09:30 on 1 March, the start of 29 February lies 33.5 hours back, about -1.4 days, which
    // floors to -2; rounding toward zero would give -1. Today's midnight is 9.5 hours back and
    // gives -1, and tomorrow's is 14.5 hours ahead and gives 0. At exactly midnight the difference
    // is a whole number of days, so today counts as 0 and drops to -1 one microsecond later.
    const Case cases[] = {
        {"yesterday", morning, {2024, 2, 29}, -2},
        {"today", morning, today, -1},
        {"tomorrow", morning, {2024, 3, 2}, 0},
        {"the day after tomorrow", morning, {2024, 3, 3}, 1},
        {"a year ahead", morning, {2025, 3, 1}, 364},
        {"one microsecond after midnight", make_local_time(2024, 3, 1, 0, 0, 0, 1), today, -1},
        {"last microsecond of the day", make_local_time(2024, 3, 1, 23, 59, 59, 999999), {2024, 3, 2}, 0},
        {"exactly midnight, today", midnight, today, 0},
        {"exactly midnight, tomorrow", midnight, {2024, 3, 2}, 1},
        {"exactly midnight, yesterday", midnight, {2024, 2, 29}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(day_count(c.target, c.now), c.want);
    }
}

TEST(DayCount, NextMidnightIsTheStartOfTheFollowingDay) {
    EXPECT_EQ(next_midnight(make_local_time(2024, 2, 28, 13, 5)), make_local_time(2024, 2, 29));
    EXPECT_EQ(next_midnight(make_local_time(2023, 12, 31, 23, 59, 59, 999999)), make_local_time(2024, 1, 1));
    // Midnight itself leads to the following midnight, not back to itself, so the result is later
    // than the input here too.
    EXPECT_EQ(next_midnight(make_local_time(2024, 3, 1)), make_local_time(2024, 3, 2));
}

// Sets TZ for the whole process, or removes it when tz is null. Callers save the old value first
// and restore it afterwards, or later tests would run in the wrong zone.
void set_zone(const char* tz) {
#ifdef _WIN32
    // On Windows an empty value removes the variable, which matches unsetenv in the other branch.
    _putenv_s("TZ", tz ? tz : "");
#else
    if (tz)
        setenv("TZ", tz, 1);
    else
        unsetenv("TZ");
#endif
}

TEST(DayCount, LocalNowFollowsAZoneChangedWhileRunning) {
    // Twelve hours west of UTC, then twelve hours east: the same moment falls
    // on two local days a whole day apart, so every day count drops by one.
    const char* before = std::getenv("TZ");
    // Copied at once, because changing the environment can invalidate the pointer from getenv. The
    // pointer is tested for null again when restoring, so that an unset variable is unset again
    // and not left empty.
    const std::string saved = before ? before : "";
    // In a TZ string the number is what must be added to local time to reach UTC, so a positive
    // one lies west and a negative one east.
    set_zone("AAA12");
    const LocalTime west = local_now();
    set_zone("BBB-12");
    const LocalTime east = local_now();
    set_zone(before ? saved.c_str() : nullptr);
    local_now();  // the zone of the rest of the run

    // Both values are plain wall-clock readings without a zone, so subtracting them gives the
    // shift between the zones plus the moment that passed between the two calls.
    const auto apart = east - west;
    EXPECT_GE(apart, std::chrono::hours(24));
    EXPECT_LT(apart, std::chrono::hours(24) + std::chrono::minutes(5));  // the wall clock moved meanwhile
    const Date target{2100, 1, 1};
    EXPECT_EQ(day_count(target, east), day_count(target, west) - 1);
}

TEST(DayCount, LocalTimeIsTheWallClockOfTheZoneAtTheInstant) {
    // 2024-03-01 10:30:15.25 UTC, seen from zones on both sides of UTC, one of
    // them a half hour off and two of them on another date.
    using namespace std::chrono;
    const auto instant = sys_days{2024y / 3 / 1} + hours{10} + minutes{30} + seconds{15} + milliseconds{250};
    struct Case {
        const char* zone;
        LocalTime want;
    };
    // Worked from 10:30:15.25 UTC: twelve hours back is 22:30 on 29 February, five and a half
    // hours on is 16:00 the same day, and fourteen hours on is 00:30 on 2 March.
    const Case cases[] = {
        {"UTC0", make_local_time(2024, 3, 1, 10, 30, 15, 250000)},
        {"AAA12", make_local_time(2024, 2, 29, 22, 30, 15, 250000)},
        {"BBB-5:30", make_local_time(2024, 3, 1, 16, 0, 15, 250000)},
        {"CCC-14", make_local_time(2024, 3, 2, 0, 30, 15, 250000)},
    };
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        set_zone(c.zone);
        // EXPECT rather than ASSERT, so that a mismatch does not leave the test before TZ is
        // restored below.
        EXPECT_EQ(local_time_at(instant), c.want);
    }
    set_zone(before ? saved.c_str() : nullptr);
    local_now();  // the zone of the rest of the run
}

TEST(DisplayCount, AddsOneInNormalModeOnly) {
    EXPECT_EQ(display_count("普通模式", -1), "0");
    EXPECT_EQ(display_count("普通模式", 0), "1");
    EXPECT_EQ(display_count("紧迫模式", -1), "-1");
    EXPECT_EQ(display_count("紧迫模式", 0), "0");
    // A mode text that is not known shows the count unchanged.
    EXPECT_EQ(display_count("anything else", 7), "7");
    // The sum is one more than a signed 64-bit integer can hold, so adding one in that type would
    // overflow; the text must still be exact.
    EXPECT_EQ(display_count("普通模式", std::numeric_limits<std::int64_t>::max()), "9223372036854775808");
}

TEST(ParseCount, TakesOnlyPlainDecimalIntegers) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> want;
    };
    // Leading zeros and "-0" are read as plain numbers, but a plus sign, blanks, fractions,
    // exponents and hex are refused. The smallest 64-bit value still fits; one past the largest
    // gives nullopt and is not clamped.
    const Case cases[] = {
        {"180", 180},
        {"-1", -1},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_count(c.text), c.want);
    }
}

TEST(SortByDayCount, SortsNumericallyAndKeepsStoreOrderOfTies) {
    // The fields after the count are left at their defaults, as they have no part in the sorting.
    auto rec = [](const char* name, const char* count) { return TaskRecord{name, "2024-1-1", count}; };
    // "10" sorts after "9": numeric, not text order.
    std::vector<TaskRecord> records{rec("a", "5"), rec("b", "-2"), rec("c", "5"), rec("d", "10"), rec("e", "9")};
    sort_by_day_count(records);
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r.name);
    // The counts in this order are -2, 5, 5, 9, 10. Records a and c tie at 5 and keep the order
    // they came in, which an unstable sort would not promise.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "e", "d"}));
}

TEST(TaskRecordValue, RoundTripsAndRefusesOtherShapes) {
    const TaskRecord r{"考试", "2022-06-07", "180", "#080808", "ab1cd", "white"};
    EXPECT_EQ(TaskRecord::from_value(r.to_value()), r);
    EXPECT_EQ(r.to_value().size(), 6u);

    Value five = r.to_value();
    five.pop_back();
    Value seven = r.to_value();
    // Names the string alternative of the element outright instead of leaving the choice to a
    // conversion from a character array.
    seven.emplace_back(std::in_place_type<std::string>, "x");
    Value with_int = r.to_value();
    // The same number as the text it replaces, but held as an integer: from_value refuses it and
    // does not convert.
    with_int[2] = std::int64_t{180};
    EXPECT_EQ(TaskRecord::from_value(five), std::nullopt);
    EXPECT_EQ(TaskRecord::from_value(seven), std::nullopt);
    EXPECT_EQ(TaskRecord::from_value(with_int), std::nullopt);
}

TEST(MakeRecord, CountsFromNowAndDrawsATag) {
    // The date is passed twice: the text is kept as typed, "2024-3-2" without padding, and the
    // parsed Date serves for the count. Midnight is 14.5 hours away, so the count is 0.
    const TaskRecord r = make_record("考试", "2024-3-2", Date{2024, 3, 2}, make_local_time(2024, 3, 1, 9, 30));
    EXPECT_EQ(r.name, "考试");
    EXPECT_EQ(r.date, "2024-3-2");
    EXPECT_EQ(r.count, "0");
    EXPECT_EQ(r.card_color, "#080808");
    EXPECT_EQ(r.text_color, "white");
    // The tag is random, so just its length can be checked here; its characters are tested below.
    EXPECT_EQ(r.tag.size(), 5u);
}

TEST(MakeTag, DrawsFiveDistinctCharactersOfTheAlphabetUniformly) {
    const std::string alphabet = "zyxwvutsrqponmlkjihgfedcba1234567890";
    std::map<char, int> first_place, last_place;
    std::set<std::string> seen;
    // 3600 draws over 36 characters give the expected 100 per character and place.
    const int draws = 3600;
    for (int i = 0; i < draws; ++i) {
        const std::string tag = make_tag();
        // Fatal, because the indexing of tag[4] below relies on this length.
        ASSERT_EQ(tag.size(), 5u);
        // A set drops repeats, so it has five members only if the five characters differ.
        EXPECT_EQ(std::set<char>(tag.begin(), tag.end()).size(), 5u) << tag;
        for (char c : tag) EXPECT_NE(alphabet.find(c), std::string::npos) << tag;
        ++first_place[tag[0]];
        ++last_place[tag[4]];
        seen.insert(tag);
    }
    // About 100 of each character per place; a character that never or hardly
    // shows marks a biased draw. (Chance of a false alarm: far below 1e-9.)
    for (char c : alphabet) {
        // Indexing the map creates a zero entry for a character that was never drawn, so its
        // absence fails the check instead of going unseen.
        EXPECT_GT(first_place[c], 40) << c;
        EXPECT_GT(last_place[c], 40) << c;
    }
    // 45 million possible tags: repeats among a few thousand are very rare.
    EXPECT_GT(seen.size(), static_cast<std::size_t>(draws - 5));
}

TEST(TaskRecordFromBytes, ReadsWhatTheDecoderReads) {
    // Longer than a length held in a single byte can express.
    const std::string long_text(300, 'x');
    const std::string beyond_a_frame(70'000, 'y');
    struct Case {
        const char* what;
        Value value;
    };
    const Case cases[] = {
        {"a record", {"期末考试", "2027-1-15", "-3", "#080808", "abcde", "white"}},
        {"empty texts", {"", "", "", "", "", ""}},
        {"a name of 300 bytes", {long_text, "2027-01-15", "0", "#080808", "abcde", "white"}},
        {"a name longer than a frame", {beyond_a_frame, "2027-01-15", "0", "#080808", "abcde", "white"}},
        {"five texts", {"a", "2027-01-15", "0", "#080808", "abcde"}},
        {"seven texts", {"a", "2027-01-15", "0", "#080808", "abcde", "white", "x"}},
        {"a number among them", {"a", "2027-01-15", std::int64_t{3}, "#080808", "abcde", "white"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides are optionals, so the rows with five texts, seven texts or a number pass when
        // both readers give nullopt.
        EXPECT_EQ(TaskRecord::from_bytes(encode_value(c.value)), TaskRecord::from_value(c.value));
    }
    // Bytes the program did not write are left to the decoder, errors included.
    std::string bytes = encode_value(cases[0].value);
    EXPECT_THROW(TaskRecord::from_bytes(bytes.substr(0, bytes.size() - 1)), DecodeError) << "cut short";
    const std::size_t name_at = bytes.find("期");
    // Fatal, since using npos as an index below would write outside the string.
    ASSERT_NE(name_at, std::string::npos);
    // The byte 0xff never occurs in UTF-8. It replaces the first byte of the character in place,
    // so the length stays right and the text alone is invalid.
    bytes[name_at] = '\xff';
    EXPECT_THROW(TaskRecord::from_bytes(bytes), DecodeError) << "not UTF-8";
}

// What the full decoder makes of bytes as a record: nullopt for a value that
// is not six texts, and for bytes it refuses.
std::optional<TaskRecord> decoded_record(const std::string& bytes) {
    // Turns a decoding error into nullopt, so that callers can compare a refusal and a wrong shape
    // in the same way.
    try {
        return TaskRecord::from_value(decode_value(bytes));
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// The fast reader takes only what the decoder reads the same way: whatever
// it accepts of a stored record changed by one byte (replaced, dropped or
// added, with and without its frame), the decoder reads as the same six
// texts. It may refuse more; those go to the decoder.
TEST(TaskRecordFromBytes, TheFastReaderAcceptsNothingTheDecoderRefuses) {
    const std::string framed =
        encode_value(TaskRecord{"期末考试", "2027-1-15", "-3", "#080808", "abcde", "white"}.to_value());
    // Fatal, because the next line cuts at fixed offsets that hold only if the frame starts at
    // index 2.
    ASSERT_EQ(static_cast<unsigned char>(framed[2]), 0x95) << "records are written in one frame";
    // Leaves out the bytes at index 2 to 10, the frame marker and the eight after it, and keeps
    // the two in front and everything from index 11 on.
    const std::string unframed = framed.substr(0, 2) + framed.substr(11);
    // Compares the readers in one direction: a refusal by the fast reader ends the check, but
    // whatever it accepts must decode to an equal record. The label goes into the failure message
    // to identify the changed byte.
    const auto agree = [](const std::string& bytes, const std::string& what) {
        const auto fast = plain_record_fields(bytes);
        if (!fast) return;
        const auto full = decoded_record(bytes);
        ASSERT_TRUE(full.has_value()) << what << ": the fast reader accepts what the decoder refuses";
        const TaskRecord read{std::string((*fast)[0]), std::string((*fast)[1]), std::string((*fast)[2]),
                              std::string((*fast)[3]), std::string((*fast)[4]), std::string((*fast)[5])};
        ASSERT_EQ(read, *full) << what << ": the two readers read different texts";
    };
    for (const std::string& original : {framed, unframed}) {
        const std::string form = original.size() == framed.size() ? "framed" : "unframed";
        SCOPED_TRACE(form);
        // The form this program writes is the fast reader's own.
        ASSERT_TRUE(plain_record_fields(original).has_value());
        EXPECT_EQ(TaskRecord::from_bytes(original), decoded_record(original));
        // Runs one past the last byte, where nothing can be dropped or replaced but a byte can
        // still be appended. For a record of n bytes this makes n drops, 256 * (n + 1) insertions
        // and 255 * n replacements.
        for (std::size_t at = 0; at <= original.size(); ++at) {
            if (at < original.size()) {
                std::string dropped = original;
                dropped.erase(at, 1);
                agree(dropped, "byte " + std::to_string(at) + " dropped");
            }
            for (int b = 0; b < 256; ++b) {
                const char c = static_cast<char>(b);
                std::string added = original;
                added.insert(at, 1, c);
                agree(added, "byte " + std::to_string(b) + " added at " + std::to_string(at));
                // The insertion above has already been tried, so this skips just the replacement:
                // there is no byte at the end to replace, and setting a byte to its own value
                // would give the original again.
                if (at == original.size() || original[at] == c) continue;
                std::string replaced = original;
                replaced[at] = c;
                agree(replaced, "byte " + std::to_string(at) + " set to " + std::to_string(b));
            }
            // An ASSERT inside the lambda returns from the lambda alone, so the loop must look for
            // the failure itself. Stopping after this position avoids a flood of messages from the
            // remaining ones.
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
