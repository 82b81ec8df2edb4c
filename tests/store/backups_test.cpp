// The copies of the store files and the repair of a damaged one.

#include "store/backups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/log.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "support/sqlite_lock.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::string>;

LocalTime at(int day, int hour, int minute = 0) { return make_local_time(2027, 1, day, hour, minute); }

// Overwrites the start of the table's page (page 2) with garbage, as a bad
// sector or a stray write would.
void damage_page(const std::string& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    const std::string garbage(64, '\xA5');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

std::size_t copies(const std::string& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(dir) / kBackupFolder, ec)) n += e.is_regular_file();
    return n;
}

class Backups : public ::testing::Test {
protected:
    void SetUp() override {
        KeyValueStore settings(settings_store_path(dir.str()), logger);
        write_defaults(settings);
        KeyValueStore tasks(task_store_path(dir.str()), logger);
        tasks.set("甲", Value{std::string("first")});
    }
    TempDir dir;
    Logger logger = make_file_logger(dir.file("test.log"));
};

TEST_F(Backups, ADamagedPageAtStartIsRepairedFromTheNewestGoodCopyAndKeptBeside) {
    struct Case {
        const char* what;
        const char* file;
    };
    for (const Case& c : {Case{"schedules damaged", kTaskStoreFile}, Case{"settings damaged", kSettingsStoreFile}}) {
        SCOPED_TRACE(c.what);
        TempDir d;
        {
            KeyValueStore settings(settings_store_path(d.str()), logger);
            write_defaults(settings);
            KeyValueStore tasks(task_store_path(d.str()), logger);
            tasks.set("甲", Value{std::string("first")});
        }
        back_up_daily(d.str(), logger, at(1, 9, 30));
        back_up_daily(d.str(), logger, at(1, 18));  // the same day: no second copy
        EXPECT_EQ(copies(d.str()), 2u);
        {
            KeyValueStore tasks(task_store_path(d.str()), logger);
            tasks.set("乙", Value{std::string("later")});
        }
        back_up_daily(d.str(), logger, at(2, 8, 5));
        // A newer copy that is itself damaged is passed over.
        damage_page(backup_path(d.str(), c.file, at(2, 8, 5)));
        const std::string path = d.file(c.file);
        damage_page(path);
        const std::string damaged_bytes = read_file(path);
        EXPECT_EQ(back_up(d.str(), c.file, logger, at(3, 7)), "") << "a damaged file was copied";

        const std::vector<Damage> found = damaged_stores(d.str());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, c.file);
        EXPECT_FALSE(found[0].problem.empty());
        EXPECT_EQ(found[0].copy_time, "2027-01-01 09:30");

        const std::string kept = restore_copy(d.str(), found[0], logger, at(3, 7));
        EXPECT_EQ(read_file(kept), damaged_bytes) << "the damaged file is kept as it was";
        EXPECT_EQ(fs::path(kept).parent_path(), fs::path(path).parent_path());
        EXPECT_EQ(quick_check(path), "");
        EXPECT_TRUE(damaged_stores(d.str()).empty());
        KeyValueStore tasks(task_store_path(d.str()), logger);
        KeyValueStore settings(settings_store_path(d.str()), logger);
        EXPECT_EQ(settings.count(), 15);
        // The schedules as the copy had them, or as they were when undamaged.
        EXPECT_EQ(tasks.keys(), c.file == std::string(kTaskStoreFile) ? Keys{"甲"} : (Keys{"甲", "乙"}));
    }
}

TEST_F(Backups, AFewCopiesOfEachFileAreKeptTheNewest) {
    for (int day = 1; day <= kKept + 3; ++day) back_up_daily(dir.str(), logger, at(day, 9));
    EXPECT_EQ(copies(dir.str()), 2u * kKept);
    for (const char* file : {kTaskStoreFile, kSettingsStoreFile}) {
        EXPECT_TRUE(fs::exists(backup_path(dir.str(), file, at(kKept + 3, 9))));
        EXPECT_TRUE(fs::exists(backup_path(dir.str(), file, at(4, 9))));
        EXPECT_FALSE(fs::exists(backup_path(dir.str(), file, at(3, 9))));
    }
}

// Another program holding a file past the busy time-out keeps it from being
// looked at: that is no damage (nothing is offered in its place), and no copy
// is made of it (which the caller hears), whichever file it is.
TEST_F(Backups, AFileHeldByAnotherProgramIsNotTakenForDamaged) {
    using namespace std::chrono_literals;
    back_up_daily(dir.str(), logger, at(1, 9));
    for (const char* file : {kTaskStoreFile, kSettingsStoreFile}) {
        SCOPED_TRACE(file);
        const std::size_t before = copies(dir.str());
        SqliteHold hold(dir.file(file), SqliteHold::exclusive);
        EXPECT_EQ(quick_check(dir.file(file), 100ms), "");
        EXPECT_TRUE(damaged_stores(dir.str(), 100ms).empty());
        EXPECT_EQ(back_up(dir.str(), file, logger, at(2, 9), 100ms), "");
        EXPECT_EQ(copies(dir.str()), before);
    }
}

TEST_F(Backups, WithoutAGoodCopyTheDamageIsFoundAndNothingIsOffered) {
    damage_page(task_store_path(dir.str()));
    const std::vector<Damage> found = damaged_stores(dir.str());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].copy, "");
    EXPECT_THROW(restore_copy(dir.str(), found[0], logger), std::runtime_error);
    EXPECT_TRUE(fs::exists(task_store_path(dir.str())));
}

}  // namespace
