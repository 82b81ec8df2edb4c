/*
 * Copies the two SQLite store files into a backup folder and puts a copy back when a store is
 * damaged. back_up checks a store, copies it under a temporary name, renames it and prunes old
 * copies; back_up_daily calls it for each store without a copy from today. damaged_stores pairs
 * each failing store with a copy, and restore_copy takes that Damage and swaps the files. The time
 * stamp in a copy's name is the only record of its age: sorting, pruning, the daily test and the
 * displayed time all read it.
 */
#include "store/backups.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/log_macros.h"
#include "common/utf8_path.h"
#include "store/settings.h"
#include "store/sqlite_open.h"

namespace fs = std::filesystem;

namespace {

// Fields are padded with zeros to a fixed width, so compact stamps sort as text in order of time.
// 09:30:00 on 1 January 2027 gives "20270101-093000", or "2027-01-01 09:30" when readable.
std::string stamp(LocalTime t, bool readable) {
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::seconds>(t - day)};
    char out[32];
    if (readable)
        std::snprintf(out, sizeof out, "%04d-%02u-%02u %02ld:%02ld", int(ymd.year()), unsigned(ymd.month()),
                      unsigned(ymd.day()), long(hms.hours().count()), long(hms.minutes().count()));
    else
        std::snprintf(out, sizeof out, "%04d%02u%02u-%02ld%02ld%02ld", int(ymd.year()), unsigned(ymd.month()),
                      unsigned(ymd.day()), long(hms.hours().count()), long(hms.minutes().count()),
                      long(hms.seconds().count()));
    return out;
}

// The copies of one store file, newest first.
std::vector<fs::path> copies_of(const std::string& data_dir, const std::string& file) {
    std::vector<fs::path> out;
    std::error_code ec;
    // If the folder is missing or cannot be read, the iterator starts at its end and the list is
    // empty; no exception comes from opening it.
    const fs::path folder = path_from_utf8(data_dir) / kBackupFolder;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // The 16 is the dot plus the 15 characters of the stamp: for "my_db.sqlite" (12
        // characters) a copy's name has 28, with the dash at index 21.
        const std::string name = path_to_utf8(entry.path().filename());
        // "<file>.<8 digits>-<6 digits>"; a copy still being made ends in ".tmp".
        if (name.size() == file.size() + 16 && name.rfind(file + ".", 0) == 0 && name[file.size() + 9] == '-')
            out.push_back(entry.path());
    }
    // Folder and file name are the same for all entries, so comparing whole paths compares the
    // stamps.
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

// "2027-01-01 09:30" from a copy's name.
std::string copy_time(const fs::path& copy) {
    const std::string name = path_to_utf8(copy.filename());
    // The stamp is the last 15 characters, whatever the store is called; the name must be one that
    // copies_of accepted, or substr could throw.
    const std::string s = name.substr(name.size() - 15);
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) + ":" + s.substr(11, 2);
}

// Copies a database file with SQLite's backup API into `to` (made anew).
void copy_database(const std::string& from, const std::string& to, std::chrono::milliseconds busy_timeout) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    const auto fail = [&](const std::string& what) {
        // The message is built before the handles are closed, because sqlite3_errmsg reads from an
        // open connection. Closing a null handle does nothing, so fail works at every stage.
        const std::string message = what + ": " + (dst ? sqlite3_errmsg(dst) : src ? sqlite3_errmsg(src) : "");
        sqlite3_close_v2(src);
        sqlite3_close_v2(dst);
        throw std::runtime_error(message);
    };
    if (open_sqlite(from, &src, SQLITE_OPEN_READWRITE) != SQLITE_OK) fail("cannot open " + from);
    sqlite3_busy_timeout(src, static_cast<int>(busy_timeout.count()));
    std::error_code ec;
    // A part file left by an interrupted run is removed first; that none exists is no error.
    fs::remove(path_from_utf8(to), ec);
    if (open_sqlite(to, &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) != SQLITE_OK) fail("cannot create " + to);
    sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(dst, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) fail("cannot copy " + from);
    // -1 copies all pages in a single step, so SQLITE_DONE is the only success; a busy or locked
    // answer fails the copy too. The backup is finished before fail can close its connections.
    const int step = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (step != SQLITE_DONE) fail("copying " + from + " failed");
    sqlite3_close_v2(src);
    if (sqlite3_close_v2(dst) != SQLITE_OK) throw std::runtime_error("cannot close " + to);
}

// SQLite's quick check: "" when it passes, else what it found; `locked` when
// another connection held the file past the busy time-out, so that it could
// not be looked at.
std::string checked(const std::string& path, std::chrono::milliseconds busy_timeout, bool& locked) {
    locked = false;
    sqlite3* db = nullptr;
    std::string result;
    if (open_sqlite(path, &db, SQLITE_OPEN_READWRITE) != SQLITE_OK) {
        // A file that cannot be opened returns with locked still false, so callers treat it as a
        // problem found.
        result = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        return result;
    }
    sqlite3_busy_timeout(db, static_cast<int>(busy_timeout.count()));
    char* error = nullptr;
    // A sound file yields the single row "ok"; otherwise each row is one finding, and two are
    // joined as "first; second".
    const int rc = sqlite3_exec(
        db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            if (!text.empty()) text += "; ";
            text += values[0] ? values[0] : "";
            return 0;
        },
        &result, &error);
    // When the statement itself fails, its error replaces the rows gathered so far. The text is
    // copied into result before sqlite3_free releases it.
    if (rc != SQLITE_OK) result = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    sqlite3_close_v2(db);
    // Decided by the result code, not the message, so that callers can tell a held file from a
    // damaged one.
    locked = store_failure_of_code(rc) == StoreFailure::locked;
    return result == "ok" ? std::string() : result;
}

}  // namespace

std::string quick_check(const std::string& path, std::chrono::milliseconds busy_timeout) {
    bool locked = false;
    const std::string problem = checked(path, busy_timeout, locked);
    // Not looked at, so not found damaged.
    return locked ? std::string() : problem;
}

std::string backup_path(const std::string& data_dir, const std::string& file, LocalTime when) {
    // The name must keep the form copies_of matches, or the copy would be neither pruned nor
    // offered for a restore.
    return data_dir + "/" + kBackupFolder + "/" + file + "." + stamp(when, false);
}

std::string back_up(const std::string& data_dir, const std::string& file, const Logger& logger, LocalTime now,
                    std::chrono::milliseconds busy_timeout) {
    const std::string from = data_dir + "/" + file;
    std::error_code ec;
    if (!fs::exists(path_from_utf8(from), ec)) return {};
    bool locked = false;
    // Calls checked rather than quick_check, which returns "" for a locked file as well and would
    // let it through to the copy.
    if (const std::string problem = checked(from, busy_timeout, locked); locked) {
        TLOG_ERROR(logger, "no copy of '{}' made: another program holds it ({})", from, problem);
        return {};
    } else if (!problem.empty()) {
        TLOG_ERROR(logger, "no copy of '{}' made: it fails the quick check ({})", from, problem);
        return {};
    }
    // A failure here is not tested: without the folder, copy_database cannot create its file and
    // throws.
    fs::create_directories(path_from_utf8(data_dir) / kBackupFolder, ec);
    std::string to = backup_path(data_dir, file, now);
    // Made under another name and renamed once whole: a copy cut short is
    // never taken for a good one.
    const std::string part = to + ".tmp";
    copy_database(from, part, busy_timeout);
    fs::rename(path_from_utf8(part), path_from_utf8(to), ec);
    if (ec) throw std::runtime_error("cannot rename " + part + ": " + ec.message());
    // Listed after the rename, so the new copy counts. With six copies and kKept at 5, only index
    // 5, the oldest, is removed.
    const std::vector<fs::path> copies = copies_of(data_dir, file);
    for (std::size_t i = kKept; i < copies.size(); ++i) fs::remove(copies[i], ec);
    TLOG_INFO(logger, "copied '{}' to '{}'", from, to);
    return to;
}

void back_up_daily(const std::string& data_dir, const Logger& logger, LocalTime now) {
    // The first eight characters are the date, "20270101". Only the newest copy needs comparing;
    // in "my_db.sqlite.20270101-093000" its date starts at index 13. A refused copy leaves no
    // file, so the next call tries again.
    const std::string today = stamp(now, false).substr(0, 8);
    for (const char* file : {kTaskStoreFile, kSettingsStoreFile}) {
        const std::vector<fs::path> copies = copies_of(data_dir, file);
        const bool made_today =
            !copies.empty() && path_to_utf8(copies.front().filename()).substr(std::string(file).size() + 1, 8) == today;
        if (!made_today) back_up(data_dir, file, logger, now);
    }
}

std::vector<Damage> damaged_stores(const std::string& data_dir, std::chrono::milliseconds busy_timeout) {
    std::vector<Damage> out;
    for (const char* file : {kTaskStoreFile, kSettingsStoreFile}) {
        const std::string path = data_dir + "/" + file;
        std::error_code ec;
        if (!fs::exists(path_from_utf8(path), ec)) continue;
        std::string problem = quick_check(path, busy_timeout);
        if (problem.empty()) continue;
        Damage d{file, problem, {}, {}};
        // Goes from the newest copy back and stops at the first accepted one, to lose as little as
        // possible. If none is accepted, copy stays empty and restore_copy refuses the Damage.
        for (const fs::path& copy : copies_of(data_dir, file)) {
            if (quick_check(path_to_utf8(copy), busy_timeout).empty()) {
                d.copy = path_to_utf8(copy);
                d.copy_time = copy_time(copy);
                break;
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::string restore_copy(const std::string& data_dir, const Damage& damage, const Logger& logger, LocalTime now) {
    if (damage.copy.empty()) throw std::runtime_error("no good copy of " + damage.file);
    const std::string path = data_dir + "/" + damage.file;
    const std::string kept = path + ".damaged-" + stamp(now, false);
    std::error_code ec;
    // The copy is made first, beside the file: until it is whole the damaged
    // file stays where it is.
    const std::string part = path + ".restoring";
    copy_database(damage.copy, part, KeyValueStore::kBusyTimeout);
    // Moves the damaged file aside before its name is reused; renaming the copy straight onto it
    // could overwrite it.
    fs::rename(path_from_utf8(path), path_from_utf8(kept), ec);
    if (ec) {
        fs::remove(path_from_utf8(part), ec);
        throw std::runtime_error("cannot rename " + path + ": " + ec.message());
    }
    // A journal belongs to the damaged file: it goes with it.
    if (fs::exists(path_from_utf8(path + "-journal"), ec))
        fs::rename(path_from_utf8(path + "-journal"), path_from_utf8(kept + "-journal"), ec);
    // Comes after the journal's rename: SQLite takes "<path>-journal" for the journal of whatever
    // file is at path, and could roll old pages into the restored store. If this step fails, the
    // damaged file is at kept and the copy still at part.
    fs::rename(path_from_utf8(part), path_from_utf8(path), ec);
    if (ec) throw std::runtime_error("cannot put the copy in place of " + path + ": " + ec.message());
    TLOG_INFO(logger, "'{}' failed the quick check ({}); kept as '{}', restored from '{}'", path, damage.problem, kept,
              damage.copy);
    return kept;
}
