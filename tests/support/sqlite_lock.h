#pragma once
// Another program at a store file, as SQLite sees it. SqliteHold is a raw
// connection that keeps a transaction open. An exclusive hold stops every other
// connection from reading or writing; a shared one (an open read) lets others
// take the write lock but not commit. Root ignores file modes, so this is how
// the tests make a real store unwritable.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

class SqliteHold {
public:
    enum Kind { exclusive, shared };
    SqliteHold(const std::string& path, Kind kind) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("open");
        // The store's own worker may be in the middle of a write: wait for it
        // as another program would, not fail the test.
        sqlite3_busy_timeout(db_, kBusyMs);
        const char* sql = kind == exclusive ? "BEGIN EXCLUSIVE" : "BEGIN; SELECT count(*) FROM sqlite_master";
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    ~SqliteHold() { sqlite3_close(db_); }  // ends the transaction, changing nothing
    SqliteHold(const SqliteHold&) = delete;
    SqliteHold& operator=(const SqliteHold&) = delete;

private:
    static constexpr int kBusyMs = 10000;
    [[noreturn]] void fail(const char* what) {
        const std::string message = std::string(what) + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw std::runtime_error(message);
    }
    sqlite3* db_ = nullptr;
};

// Writes one row straight into a store file's table, as another program
// could (bytes this program would never write). Throws on failure.
inline void put_raw(const std::string& path, const std::string& key, const std::string& bytes) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    const bool done =
        sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
        sqlite3_prepare_v2(db, R"(REPLACE INTO "unnamed" (key, value) VALUES (?1, ?2))", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_bind_blob(st, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_DONE;
    const std::string error = done ? std::string() : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (!done) throw std::runtime_error("put_raw " + path + ": " + error);
}
