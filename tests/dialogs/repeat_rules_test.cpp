// The repeat rules as the tile keeps them: read from their own store file,
// bad entries and rules of schedules that are gone dropped, yearly schedules
// moved on to their next occurrence by the start's day-count pass.
#include "tile/repeat_rules.h"

#include <gtest/gtest.h>

#include "dialogs/tile_fixture.h"
#include "store/value_codec.h"
#include "support/sqlite_lock.h"

namespace {

class Repeats : public TileFixture {};

TEST_F(Repeats, UnreadableEntriesAndRulesOfSchedulesThatAreGoneAreDropped) {
    const Value good = to_value(RepeatRule{RepeatKind::yearly_lunar, {2023, 3, 22}});
    struct Case {
        const char* what;
        std::string bytes;  // stored under the case's name
        bool kept;
    };
    const Case cases[] = {
        {"a rule", encode_value(good), true},
        {"bytes that do not decode", "\x80\x04not a value", false},
        {"not a list of two texts", encode_value(Value{Item{std::int64_t{3}}}), false},
        {"an unknown kind", encode_value(Value{Item{std::string("weekly")}, Item{std::string("2023-03-22")}}), false},
        {"a date that is none", encode_value(Value{Item{std::string("yearly_solar")}, Item{std::string("2023-02-30")}}),
         false},
        {"a rule that repeats nothing", encode_value(Value{Item{std::string("none")}, Item{std::string("2023-03-22")}}),
         false},
    };
    for (const Case& c : cases) put_raw(repeat_store_path(dir.str()), c.what, c.bytes);
    RepeatRules read(repeat_db.get(), logger);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read.kind(c.what) != RepeatKind::none, c.kept);
        EXPECT_EQ(repeat_db->contains(c.what), c.kept) << "an unreadable entry stays in the file";
    }
    // A rule whose schedule is gone repeats nothing and goes.
    read.keep_only({"some other schedule"});
    EXPECT_EQ(read.size(), 0u);
    EXPECT_EQ(repeat_db->count(), 0);
}

TEST_F(Repeats, TheStartMovesAYearlyScheduleOnAndLeavesTheOthers) {
    // Stored on occurrences that have passed (the program was not running).
    store("生日", "2021-06-06", "aaaaa");
    store("春节", "2022-02-01", "bbbbb");
    store("考试", "2022-06-01", "ccccc");
    store("已过", "2022-06-01", "ddddd");
    rules->set("生日", {RepeatKind::yearly_solar, {1990, 6, 6}});
    rules->set("春节", {RepeatKind::yearly_lunar, {2021, 2, 12}});
    rules->set("已过", {RepeatKind::days_since, {2022, 6, 1}});
    rules->set("没有日程", {RepeatKind::yearly_solar, {2000, 1, 1}});
    make_tile();
    EXPECT_EQ(stored("生日").date, "2023-06-06");
    EXPECT_EQ(stored("春节").date, "2023-01-22");
    EXPECT_EQ(stored("考试").date, "2022-06-01");
    EXPECT_EQ(stored("已过").date, "2022-06-01");
    for (const char* name : {"生日", "春节", "考试", "已过"})
        EXPECT_EQ(stored(name).count, std::to_string(day_count(*parse_date(stored(name).date), now()))) << name;
    // Nearest first, by the occurrences.
    EXPECT_EQ(drawn_names(), (std::vector<std::string>{"考试", "已过", "春节", "生日"}));
}

}  // namespace
