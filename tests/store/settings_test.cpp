/*
 * Runs the settings and task stores against files in temporary directories: creating them on a
 * first run, resetting them, refreshing stored day counts, renaming a record and reading settings
 * by type. The fixture gives a test its own directory and log, and tests that loop over
 * whole-store cases make a further directory per row so that rows cannot see one another's data.
 * Tests open KeyValueStore handles on the two paths, act through the free functions, then look at
 * keys, values or log text. Key order is checked as strictly as values, because a write moves its
 * key to the end of the store.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/log.h"
#include "store/task_store.h"
#include "support/sqlite_lock.h"
#include "support/temp_dir.h"

namespace {

using Keys = std::vector<std::string>;

// The order in which a fresh settings store must list its keys. A new default setting has to be
// added here, in the record text below and in the count of 15 checked in the failed-reset test.
const Keys kDefaultOrder{
    "tile_theme_name",  "tile_geometry", "tile_top",   "tile_auto_margin",  "tile_auto_margin_length",
    "tile_transparent", "theme_name",    "mode",       "reopen_to_backend", "auto_run",
    "task_geometry",    "task_radius",   "time_scale", "title_scale",       "count_scale"};

// The text settings_record must give for untouched defaults, compared byte for byte: a list of
// pairs of key and value list, with texts quoted, integers bare and a Quad as four numbers in
// parentheses.
const char* const kDefaultRecord =
    "[('tile_theme_name', ['Acrylic']), ('tile_geometry', [(300, 84, 20, 20)]), ('tile_top', [1]), "
    "('tile_auto_margin', [1]), ('tile_auto_margin_length', [3]), ('tile_transparent', [0]), "
    "('theme_name', ['sandstone']), ('mode', ['普通模式']), ('reopen_to_backend', [0]), ('auto_run', [0]), "
    "('task_geometry', [(276, 60, 12, 12)]), ('task_radius', [0]), ('time_scale', [8]), ('title_scale', [14]), "
    "('count_scale', [20])]";

class SettingsTest : public ::testing::Test {
protected:
    std::string log_text() const {
        // Flushed first, so that lines already logged but still buffered are in the file when it
        // is read.
        flush_log(logger);
        return read_file(log_path);
    }
    std::size_t occurrences(const std::string& needle) const {
        const std::string log = log_text();
        std::size_t n = 0;
        // The search resumes one byte after the last match, so overlapping matches count too: "aa"
        // is found twice in "aaa".
        for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    }

    // The order of these members matters: log_path is built from dir and logger from log_path.
    // Destruction runs the other way round, so the logger goes before the directory that holds its
    // file.
    TempDir dir;
    std::string log_path = dir.file("settings.log");
    Logger logger = make_file_logger(log_path);
};

TEST_F(SettingsTest, FirstRunWritesTheDefaultsInOrderAndLaterRunsDoNot) {
    EXPECT_TRUE(first_run_if_needed(dir.str(), logger));
    EXPECT_EQ(occurrences("INFO: 第一次运行\n"), 1u);
    // A first run creates the settings file but leaves the task store uncreated.
    EXPECT_FALSE(std::filesystem::exists(task_store_path(dir.str())));
    {
        KeyValueStore settings(settings_store_path(dir.str()), logger);
        EXPECT_EQ(settings.keys(), kDefaultOrder);
        EXPECT_EQ(settings_record(settings), kDefaultRecord);
        // Zero differs from the default of 1, so the read at the end tells a file left alone from
        // one filled with defaults again.
        write_setting(settings, key::tile_top, std::int64_t{0});
    }

    // A later start finds the file and leaves it alone.
    EXPECT_FALSE(first_run_if_needed(dir.str(), logger));
    // Both calls share one log, so a second announcement would make this 2. The needle has no
    // level prefix here, so a message at another level would count as well.
    EXPECT_EQ(occurrences("第一次运行"), 1u);
    KeyValueStore settings(settings_store_path(dir.str()), logger);
    EXPECT_EQ(read_int(settings, key::tile_top, logger), 0);
}

TEST_F(SettingsTest, FirstRunKeepsAnExistingTaskStore) {
    {
        // The inner scope closes this handle before the first run starts, so the record has to
        // come back from the file.
        KeyValueStore tasks(task_store_path(dir.str()), logger);
        tasks.set("考试", Value{std::string("考试"), std::string("2022-06-07"), std::string("180"),
                                std::string("#080808"), std::string("ab1cd"), std::string("white")});
    }
    // With a task store present but no settings file, the start still counts as a first run.
    EXPECT_TRUE(first_run_if_needed(dir.str(), logger));
    KeyValueStore tasks(task_store_path(dir.str()), logger);
    EXPECT_EQ(tasks.keys(), Keys{"考试"});
}

TEST_F(SettingsTest, ResetEmptiesTasksAndRestoresDefaultsInOrder) {
    first_run_if_needed(dir.str(), logger);
    {
        KeyValueStore tasks(task_store_path(dir.str()), logger);
        KeyValueStore settings(settings_store_path(dir.str()), logger);
        tasks.set("a", Value{std::string("a")});
        tasks.set("b", Value{std::string("b")});
        // The stores are made to differ from the defaults in several ways: changed values, keys
        // moved to the end by those writes, and a stray key that no default has. A reset that
        // merely overwrote values would leave the stray key behind.
        write_setting(settings, key::tile_theme_name, std::string("Aero"));
        write_setting(settings, key::task_geometry, Quad{200, 50, 1, 2});
        settings.set("stray", Value{std::int64_t{5}});
    }
    // The long-lived handles stay open across a reset, as in the program.
    KeyValueStore tasks(task_store_path(dir.str()), logger);
    KeyValueStore settings(settings_store_path(dir.str()), logger);
    reset_stores(dir.str(), logger);
    EXPECT_EQ(tasks.count(), 0);
    // Equality with the whole list also shows that the stray key is gone.
    EXPECT_EQ(settings.keys(), kDefaultOrder);
    EXPECT_EQ(settings_record(settings), kDefaultRecord);
}

TEST_F(SettingsTest, AResetThatCannotWriteBothStoresSaysWhatItDid) {
    // Another program holds one of the files. Whatever it holds, both stores
    // end up as they were (one transaction over both files), and the error
    // names the file in the way.
    struct Case {
        const char* what;
        const char* file;
        SqliteHold::Kind kind;
        // Picks the theme expected after the failed attempt: the default "sandstone" if the
        // settings were reset, "graphite" if they were not.
        bool settings_reset;
        ResetError::Files stood_in_the_way;
    };
    // The rows cross both files with both kinds of hold. A mere reader is expected to stop the
    // reset just as an exclusive holder does.
    const Case cases[] = {
        {"schedules locked", kTaskStoreFile, SqliteHold::exclusive, false, ResetError::Files::tasks},
        {"settings locked", kSettingsStoreFile, SqliteHold::exclusive, false, ResetError::Files::settings},
        {"settings being read", kSettingsStoreFile, SqliteHold::shared, false, ResetError::Files::settings},
        {"schedules being read", kTaskStoreFile, SqliteHold::shared, false, ResetError::Files::tasks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        KeyValueStore tasks(task_store_path(case_dir.str()), logger);
        KeyValueStore settings(settings_store_path(case_dir.str()), logger);
        write_defaults(settings);
        // A theme other than the default, so that the later check can tell settings that were kept
        // from settings that were reset.
        write_setting(settings, key::theme_name, std::string("graphite"));
        tasks.set("a", Value{std::string("a")});
        tasks.set("b", Value{std::string("b")});
        {
            // The hold ends with this block, before the stores are read again below.
            SqliteHold hold(case_dir.file(c.file), c.kind);
            try {
                reset_stores(case_dir.str(), logger, std::chrono::milliseconds(100));
                // Without this line a reset that returned normally would skip the catch block and
                // all the checks in it.
                ADD_FAILURE() << "the reset went through";
            } catch (const ResetError& e) {
                // It says what was done and which file stood in the way.
                EXPECT_EQ(e.files(), c.stood_in_the_way) << e.what();
                EXPECT_EQ(e.kind(), StoreFailure::locked) << e.what();
                // With a start position of 0, rfind can match at the very beginning or not at all,
                // so this tests that the message starts with these words.
                EXPECT_EQ(std::string(e.what()).rfind("nothing changed", 0), 0u) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
            }
        }
        // The extra parentheses keep the macro from taking the comma inside the braces as a
        // separator between its arguments.
        EXPECT_EQ(tasks.keys(), (Keys{"a", "b"}));
        EXPECT_EQ(read_text(settings, key::theme_name, logger), c.settings_reset ? "sandstone" : "graphite");
        EXPECT_EQ(settings.count(), 15);
        // Released, the same reset goes through.
        reset_stores(case_dir.str(), logger, std::chrono::milliseconds(100));
        EXPECT_EQ(tasks.count(), 0);
        EXPECT_EQ(settings_record(settings), kDefaultRecord);
    }
}

// The start-up pass: nothing is written while every count is right; from the
// first record whose count changed on, every record is rewritten in store
// order (a rewritten row moves to the end), unreadable ones as they are, so
// that the order stays as it was.
TEST_F(SettingsTest, TheDayCountPassRewritesFromTheFirstChangedRecordOn) {
    // A fixed clock. From 09:30 on 7 June to midnight at the start of 10 June is 2 days and 14.5
    // hours, so the right count is "2".
    const NowFn now = [] { return make_local_time(2022, 6, 7, 9, 30); };
    const std::string today = std::to_string(day_count(*parse_date("2022-06-10"), now()));
    const auto fresh = [&](const char* name) { return TaskRecord{name, "2022-06-10", today, kCardColor, name}; };
    // Appending a zero turns "2" into "20": still a readable number, but the wrong one.
    const auto stale = [&](const char* name) { return TaskRecord{name, "2022-06-10", today + "0", kCardColor, name}; };
    const std::string unreadable = "not a value";
    struct Row {
        const char* name;
        std::optional<TaskRecord> record;  // none: bytes no reader takes
    };
    struct Case {
        const char* what;
        std::vector<Row> rows;
        Keys rewritten;
    };
    // In the last row, leaving the unreadable b out would give the order b, a, c, since a and c
    // move to the end when rewritten. In the row before it, the unreadable a stands ahead of the
    // first change and can stay untouched.
    const Case cases[] = {
        {"all right", {{"a", fresh("a")}, {"b", fresh("b")}}, {}},
        {"the first stale", {{"a", stale("a")}, {"b", fresh("b")}, {"c", fresh("c")}}, {"a", "b", "c"}},
        {"the last stale", {{"a", fresh("a")}, {"b", fresh("b")}, {"c", stale("c")}}, {"c"}},
        {"unreadable before", {{"a", std::nullopt}, {"b", stale("b")}}, {"b"}},
        {"unreadable after", {{"a", stale("a")}, {"b", std::nullopt}, {"c", fresh("c")}}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        KeyValueStore tasks(task_store_path(case_dir.str()), logger);
        Keys order;
        for (const Row& r : c.rows) {
            // A record is encoded by put, while the unreadable row is given as a raw Change so
            // that its bytes reach the store unencoded.
            tasks.write_now(
                {r.record ? Change::put(r.name, r.record->to_value()) : Change{Change::set, r.name, unreadable}});
            order.push_back(r.name);
        }
        // This call works out the changes; they are applied by write_now below, so the list can be
        // checked first.
        const std::vector<Change> changes = day_count_changes(tasks, now, logger);
        Keys rewritten;
        for (const Change& ch : changes) rewritten.push_back(ch.key);
        EXPECT_EQ(rewritten, c.rewritten);
        tasks.write_now(changes);
        EXPECT_EQ(tasks.keys(), order);
        for (const Row& r : c.rows) {
            if (r.record) {
                EXPECT_EQ(TaskRecord::from_value(tasks.get(r.name))->count, today) << r.name;
            } else {
                // r refers to the element inside c.rows, so the pointer difference is its index; a
                // copy of the row would break this. The same index fits items() because the store
                // order was compared with the rows just above. The bytes are compared raw, as they
                // cannot be decoded.
                EXPECT_EQ(tasks.items()[&r - c.rows.data()].bytes, unreadable) << r.name;
            }
        }
    }
}

TEST_F(SettingsTest, ARenameOfAScheduleThatIsNotStoredChangesNothing) {
    KeyValueStore tasks(task_store_path(dir.str()), logger);
    const TaskRecord a{"a", "2022-06-10", "3", kCardColor, "aaaaa"};
    tasks.set("a", a.to_value());
    TaskRecord renamed = a;
    renamed.name = "b";
    // The old name is missing, so the call must throw and must not store the record under its new
    // name "b" either.
    EXPECT_THROW(rename_record(tasks, "gone", renamed), MissingKeyError);
    // Flushed before the keys are compared, so that a write left pending by the failed rename
    // would have landed by then.
    ASSERT_TRUE(tasks.flush(std::chrono::seconds(60)));
    EXPECT_EQ(tasks.keys(), (Keys{"a"}));
    rename_record(tasks, "a", renamed);
    ASSERT_TRUE(tasks.flush(std::chrono::seconds(60)));
    EXPECT_EQ(tasks.keys(), (Keys{"b"}));
}

TEST_F(SettingsTest, TypedReadsAndWrites) {
    first_run_if_needed(dir.str(), logger);
    KeyValueStore settings(settings_store_path(dir.str()), logger);
    EXPECT_EQ(read_text(settings, key::mode, logger), "普通模式");
    EXPECT_EQ(read_quad(settings, key::task_geometry, logger), (Quad{276, 60, 12, 12}));
    EXPECT_EQ(read_int(settings, key::count_scale, logger), 20);

    // A negative coordinate and one beyond 16 bits, so that narrowing or dropping the sign would
    // show.
    write_setting(settings, key::tile_geometry, Quad{300, 84, -1500, 70000});
    EXPECT_EQ(settings.get(key::tile_geometry), (Value{Quad{300, 84, -1500, 70000}}));
    EXPECT_EQ(read_quad(settings, key::tile_geometry, logger), (Quad{300, 84, -1500, 70000}));
    // A write moves its key to the end of the record.
    const std::string record = settings_record(settings);
    // The closing bracket in the needle pins tile_geometry as the last entry, straight after
    // count_scale, which was last before the write.
    EXPECT_NE(record.find("('count_scale', [20]), ('tile_geometry', [(300, 84, -1500, 70000)])]"), std::string::npos)
        << record;
}

TEST_F(SettingsTest, TheRecordEscapesWhatCouldBreakALogLine) {
    KeyValueStore settings(settings_store_path(dir.str()), logger);
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The expected texts hold a backslash and a letter where the stored ones hold a real control
    // character. The bell comes out as a hex escape, while the Chinese text passes unchanged.
    const Case cases[] = {
        {"sandstone", "'sandstone'"},       {"two\nlines", "'two\\nlines'"}, {"it's", "'it\\'s'"},
        {"back\\slash", "'back\\\\slash'"}, {"bell\a", "'bell\\x07'"},       {"普通模式", "'普通模式'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        write_setting(settings, key::theme_name, std::string(c.stored));
        // No defaults were written, so theme_name is the sole key, and each row replaces the value
        // of the row before.
        EXPECT_EQ(settings_record(settings), std::string("[('theme_name', [") + c.shown + "])]");
    }
}

TEST_F(SettingsTest, MissingSettingReadsAsItsDefaultAndIsWrittenBack) {
    first_run_if_needed(dir.str(), logger);
    KeyValueStore settings(settings_store_path(dir.str()), logger);
    settings.remove(key::time_scale);
    EXPECT_EQ(read_int(settings, key::time_scale, logger), 8);
    // Checked through get, because read_int would itself supply the default and so could not show
    // that it had been stored.
    EXPECT_EQ(settings.get(key::time_scale), Value{std::int64_t{8}});
    EXPECT_EQ(occurrences("INFO: setting 'time_scale' is missing"), 1u) << log_text();
}

TEST_F(SettingsTest, SettingOfTheWrongShapeReadsAsItsDefaultAndIsKept) {
    first_run_if_needed(dir.str(), logger);
    KeyValueStore settings(settings_store_path(dir.str()), logger);
    struct Case {
        const char* key;
        Value stored;
    };
    // The rows differ in how the shape is wrong: text for an integer, an integer for text, two
    // integers where a Quad belongs, and no element at all.
    const Case cases[] = {
        {key::tile_top, Value{std::string("1")}},
        {key::mode, Value{std::int64_t{1}}},
        {key::task_geometry, Value{std::int64_t{1}, std::int64_t{2}}},
        {key::title_scale, Value{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        settings.set(c.key, c.stored);
        // Unlike a missing setting, a misshapen one gives its default to the caller without the
        // store being changed.
        EXPECT_EQ(read_setting(settings, c.key, logger), default_setting(c.key));
        EXPECT_EQ(settings.get(c.key), c.stored);  // not overwritten
    }
}

}  // namespace
