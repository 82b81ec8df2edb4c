#pragma once
// Another process's hold on a store file, as SQLite sees it: a raw connection
// that keeps a transaction open. An exclusive hold stops every other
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
        const char* sql = kind == exclusive ? "BEGIN EXCLUSIVE" : "BEGIN; SELECT count(*) FROM sqlite_master";
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    ~SqliteHold() { sqlite3_close(db_); }  // ends the transaction, changing nothing
    SqliteHold(const SqliteHold&) = delete;
    SqliteHold& operator=(const SqliteHold&) = delete;

private:
    [[noreturn]] void fail(const char* what) {
        const std::string message = std::string(what) + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw std::runtime_error(message);
    }
    sqlite3* db_ = nullptr;
};
