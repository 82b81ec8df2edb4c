#pragma once
// The last good copies of the two store files, and the repair of a damaged
// one from them. Copies live in "backups/" in the data folder, one file per
// copy named after the store and the local time it was made
// ("my_db.sqlite.20270101-093000"); a few of each are kept (kKept). A copy is
// made at most once a day at start, and before every "删除全部" and "恢复默认";
// only a file that passes SQLite's quick check is copied. A damaged store is
// never deleted: the repair renames it beside itself
// ("my_db.sqlite.damaged-20270101-093000") and puts the copy in its place.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/log_fwd.h"
#include "store/key_value_store.h"
#include "store/task_record.h"

inline constexpr const char* kBackupFolder = "backups";
inline constexpr int kKept = 5;

// "" when SQLite's quick check of the file passes, else what it found. A file
// that another connection holds past busy_timeout cannot be looked at: that is
// no sign of damage, and gives "" too (its store says it is locked when used).
std::string quick_check(const std::string& path, std::chrono::milliseconds busy_timeout = KeyValueStore::kBusyTimeout);

// "<dir>/backups/<file>.<yyyymmdd-hhmmss>": where a copy made at `when` goes.
std::string backup_path(const std::string& data_dir, const std::string& file, LocalTime when);

// Copies the store file (a name like "my_db.sqlite") into the backups folder
// with SQLite's backup API, if it passes the quick check; keeps the newest
// kKept copies of it. Returns the copy's path, "" when nothing was copied (the
// file damaged, or held by another program past busy_timeout: logged).
// Throws std::runtime_error when the copy cannot be made.
std::string back_up(const std::string& data_dir, const std::string& file, const Logger& logger,
                    LocalTime now = local_now(), std::chrono::milliseconds busy_timeout = KeyValueStore::kBusyTimeout);

// back_up for each of the two files that has no copy from today.
void back_up_daily(const std::string& data_dir, const Logger& logger, LocalTime now = local_now());

// A store file that fails the quick check, and its newest good copy.
struct Damage {
    std::string file;       // "my_db.sqlite"
    std::string problem;    // what the quick check said
    std::string copy;       // the newest copy that passes it; "" when none does
    std::string copy_time;  // when that copy was made, "2027-01-01 09:30"
};

// The existing store files of the folder that fail the quick check.
std::vector<Damage> damaged_stores(const std::string& data_dir,
                                   std::chrono::milliseconds busy_timeout = KeyValueStore::kBusyTimeout);

// Renames the damaged file (and its journal) beside itself and puts the copy
// in its place. Returns the damaged file's new path. Throws
// std::runtime_error; the damaged file is then where it was or renamed, never
// gone.
std::string restore_copy(const std::string& data_dir, const Damage& damage, const Logger& logger,
                         LocalTime now = local_now());
