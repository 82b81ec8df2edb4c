// Every action that writes, refused by the disk: another program holding the
// file, or the disk full. The caller never waits for it; the refusal comes
// back with the kind of failure the user is told, the store shows what the file holds
// again, nothing is lost, and the next write goes through.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_store.h"
#include "support/sqlite_lock.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Gives the text the test looks for at the start of each reported outcome. A kind other than the
// two expected ones carries its number, so a failed comparison shows which kind came back.
std::string failure_name(StoreFailure kind) {
    switch (kind) {
        case StoreFailure::locked:
            return "locked";
        case StoreFailure::disk_full:
            return "disk full";
        default:
            return "other (" + std::to_string(static_cast<int>(kind)) + ")";
    }
}
namespace fs = std::filesystem;
using Done = KeyValueStore::Done;

// Long enough that a call which waited for it could not look queued.
constexpr auto kBusy = 1000ms;

TaskRecord record(const std::string& name) {
    return TaskRecord{name, "2030-6-7", "9", kCardColor, "abcde", kTextColor};
}

// A folder on a small file system of its own, which the test can fill.
class SmallDisk {
public:
    // Mounting needs root. Without it, or when the mount fails, mounted_ stays false and usable()
    // tells the test to leave the full-disk cases out instead of failing them.
    SmallDisk() {
        if (geteuid() != 0) return;
        std::error_code ec;
        fs::create_directories(path_, ec);
        if (mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=512k") == 0) mounted_ = true;
    }
    // MNT_DETACH lets the unmount succeed even while a file there is still open. This body runs
    // before base_ is destroyed, so the mount is detached before the temporary folder under it
    // goes.
    ~SmallDisk() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    bool usable() const { return mounted_; }
    std::string dir() const { return path_.string(); }
    // Takes every free byte.
    void fill() {
        std::ofstream f(path_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The stream turns false once a write to the disk fails, which is what ends the loop.
        while (f.write(block.data(), block.size())) {
        }
    }
    void empty() { fs::remove(path_ / "filler"); }

private:
    // Must stay declared before path_, whose initializer calls base_.path().
    TempDir base_;
    fs::path path_ = base_.path() / "disk";
    bool mounted_ = false;
};

// Reads the committed rows through a read-only connection of its own, independent of what a store
// holds in memory. Values come out as hex, so bytes that are not text, zeros included, survive the
// comparison. The layout, key=HEX; in rowid order, has to match held_rows exactly.
std::string file_rows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(db, 30000);
    std::string out;
    sqlite3_exec(
        db, R"(SELECT key, hex(value) FROM "unnamed" ORDER BY rowid)",
        [](void* o, int, char** v, char**) {
            *static_cast<std::string*>(o) += std::string(v[0]) + "=" + v[1] + ";";
            // Anything but zero would make sqlite3_exec stop after this row.
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

// Writes a store's rows in the format of file_rows, so the two strings can be compared directly.
// The digits are upper case because SQLite's hex() produces upper case: the byte 0x4A gives hex[4]
// and hex[10], "4A". Taking each byte as unsigned char keeps both indexes within 0 to 15.
std::string held_rows(KeyValueStore& store) {
    std::string out;
    for (const StoredEntry& e : store.items()) {
        static const char* hex = "0123456789ABCDEF";
        out += e.key + "=";
        for (unsigned char c : e.bytes) out += std::string{hex[c >> 4], hex[c & 15]};
        out += ";";
    }
    return out;
}

struct Stores {
    Stores(const std::string& dir, const Logger& logger)
        : tasks(task_store_path(dir), logger, kBusy), settings(settings_store_path(dir), logger, kBusy) {
        tasks.hold_rows();
        settings.hold_rows();
    }
    KeyValueStore tasks;
    KeyValueStore settings;
};

// One user action; `done` hears its outcome.
struct Action {
    const char* what;
    // Also picks the file that SqliteHold locks; the full-disk round doesn't use it.
    const char* file;  // the file it writes (restore defaults: either)
    std::function<void(Stores&, const std::string& dir, const Logger&, Done)> run;
};

// Restore defaults on a connection of its own, its outcome handed on.
void restore_defaults(Stores&, const std::string& dir, const Logger& logger, Done done) {
    // A null pointer means success, the same convention the test's callback relies on. Since done
    // is called before this function returns, the outcome is already there when run comes back.
    std::exception_ptr error;
    try {
        reset_stores(dir, logger, kBusy);
    } catch (...) {
        error = std::current_exception();
    }
    done(error);
}

const Action kActions[] = {
    {"slider drag", kSettingsStoreFile,
     [](Stores& s, const std::string&, const Logger&, Done done) {
         // Five writes share one callback, so it may be called more than once; the test keeps the
         // first call.
         for (int v = 15; v < 20; ++v) s.settings.set_coalesced(key::title_scale, Value{std::int64_t{v}}, done);
     }},
    {"check box", kSettingsStoreFile,
     [](Stores& s, const std::string&, const Logger&, Done done) {
         s.settings.write({Change::put(key::tile_top, Value{std::int64_t{0}})}, done);
     }},
    {"tile drag", kSettingsStoreFile,
     [](Stores& s, const std::string&, const Logger&, Done done) {
         s.settings.write({Change::put(key::tile_geometry, Value{Quad{300, 84, 500, 400}})}, done);
     }},
    {"new schedule", kTaskStoreFile,
     [](Stores& s, const std::string&, const Logger&, Done done) {
         s.tasks.write({Change::put("考试", record("考试").to_value())}, done);
     }},
    {"rename", kTaskStoreFile,
     [](Stores& s, const std::string&, const Logger&, Done done) {
         rename_record(s.tasks, "甲", record("甲改"), done);
     }},
    {"delete all", kTaskStoreFile,
     [](Stores& s, const std::string&, const Logger&, Done done) { s.tasks.write({Change::wipe()}, done); }},
    {"restore defaults, schedules", kTaskStoreFile, restore_defaults},
    {"restore defaults, settings", kSettingsStoreFile, restore_defaults},
};

// Writes a theme on top of the defaults, and two schedules, so that a reset which got partly
// through would show up in the files.
void prepare(const std::string& dir, const Logger& logger) {
    KeyValueStore settings(settings_store_path(dir), logger);
    write_defaults(settings);
    write_setting(settings, key::theme_name, std::string("graphite"));
    KeyValueStore tasks(task_store_path(dir), logger);
    for (const char* name : {"甲", "乙"}) tasks.set(name, record(name).to_value());
}

TEST(RefusedWrites, EveryActionRefusedByALockOrAFullDiskLosesNothingAndSaysWhy) {
    TempDir log_dir;
    const Logger logger = make_file_logger(log_dir.file("test.log"));
    SmallDisk disk;
    enum Cause { locked, full };
    for (const Cause cause : {locked, full}) {
        if (cause == full && !disk.usable()) {
            std::printf("no small file system can be mounted here: the full-disk rows are left out\n");
            continue;
        }
        for (const Action& a : kActions) {
            SCOPED_TRACE(std::string(a.what) + (cause == locked ? ", file held by another program" : ", disk full"));
            TempDir own;
            const std::string dir = cause == full ? disk.dir() + "/data" : own.str();
            // On the small disk each action uses the same folder, so the previous action's files
            // have to go first.
            fs::remove_all(dir);
            fs::create_directories(dir);
            prepare(dir, logger);
            const std::string tasks_before = file_rows(task_store_path(dir));
            const std::string settings_before = file_rows(settings_store_path(dir));
            Stores stores(dir, logger);
            // Shared ownership lets the callback outlive this scope's variables: a failed ASSERT
            // returns early, and stores is destroyed after them, possibly with a write still
            // queued.
            auto outcome = std::make_shared<std::promise<std::string>>();
            auto told = std::make_shared<std::atomic<bool>>(false);
            const Done done = [outcome, told](std::exception_ptr error) {
                // A second set_value on the same promise would throw, so later calls, such as
                // those from the other slider steps, are dropped here.
                if (told->exchange(true)) return;
                try {
                    if (error) std::rethrow_exception(error);
                    outcome->set_value("committed");
                } catch (const ResetError& e) {
                    outcome->set_value(failure_name(e.kind()) + ": " + e.what());
                } catch (const std::exception& e) {
                    outcome->set_value(failure_name(store_failure_kind(e)) + ": " + e.what());
                }
            };
            std::future<std::string> reason = outcome->get_future();
            {
                std::unique_ptr<SqliteHold> hold;
                // Taken after the starting data is written and read back, and released at the end
                // of this block, before the files are read again.
                if (cause == locked) hold = std::make_unique<SqliteHold>(dir + "/" + a.file, SqliteHold::exclusive);
                if (cause == full) disk.fill();
                a.run(stores, dir, logger, done);
                // Queued: the call came back before the store's worker gave up
                // waiting for the lock (restore defaults runs on its caller's
                // thread, which is not the GUI's).
                if (cause == locked && std::string(a.what).rfind("restore", 0) != 0) {
                    // A timeout with no wait at all means the callback hasn't run yet.
                    EXPECT_EQ(reason.wait_for(0s), std::future_status::timeout) << "the caller waited for the disk";
                }
                ASSERT_EQ(reason.wait_for(60s), std::future_status::ready) << "the refusal never came back";
                const std::string told_user = reason.get();
                // rfind with position 0 can match only at the very start: it returns 0 when the
                // text begins with the expected kind, npos otherwise.
                EXPECT_EQ(told_user.rfind(cause == locked ? "locked: " : "disk full: ", 0), 0u) << told_user;
                // Both queues must drain while the lock or the full disk is still in place. A
                // write left queued could otherwise succeed afterwards and change the rows
                // compared below.
                ASSERT_TRUE(stores.tasks.flush(60s) && stores.settings.flush(60s));
                if (cause == full) disk.empty();
            }
            // Nothing changed in either file, and the stores show the files.
            EXPECT_EQ(file_rows(task_store_path(dir)), tasks_before);
            EXPECT_EQ(file_rows(settings_store_path(dir)), settings_before);
            // The store had the change handed to it before the refusal, so equality here shows
            // that its own view went back to the old rows as well.
            EXPECT_EQ(held_rows(stores.tasks), tasks_before);
            EXPECT_EQ(held_rows(stores.settings), settings_before);
            // Still usable.
            stores.tasks.write_now({Change::put("丙", record("丙").to_value())});
            EXPECT_TRUE(stores.tasks.contains("丙"));
        }
    }
}

}  // namespace
