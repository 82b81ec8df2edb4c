#pragma once
// One open store file: an SQLite database with the single table "unnamed" of
// text keys and encoded values, in store order (ascending rowid; a rewritten key
// moves to the end). A worker thread owns the only connection; every call may
// come from any thread and blocks until its own jobs are done. Writes return
// only once committed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/log_fwd.h"
#include "store/value.h"

// A stored text for a log record or an error message: between single quotes,
// with quotes, backslashes and control characters escaped, so that a name can
// never forge a line of the log.
std::string quoted_for_log(std::string_view text);

// `get` or `remove` of a key that is not stored. The message names the key.
class MissingKeyError : public std::out_of_range {
public:
    explicit MissingKeyError(const std::string& key);
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

// SQLite refused a statement, or the file could not be opened.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure as the user is told it: SQLite's reason without the job's
// location (which is for the log), the common ones in the program's language
// ("database is locked": 文件被其他程序占用).
std::string store_failure_reason(const std::exception& e);

// One row of a listing. The value is decoded only when asked for, so a listing
// delivers every readable row before a broken one.
struct StoredEntry {
    std::string key;
    std::string bytes;
    Value value() const { return decode_value(bytes); }
};

class KeyValueStore {
public:
    // Opens (creating if absent) the file; logs
    // "opening Sqlite table 'unnamed' in '<path with backslashes doubled>'".
    // Throws StoreError when the file cannot be opened as a database. A
    // statement that finds the file locked by another connection waits up to
    // busy_timeout before it fails.
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};
    KeyValueStore(const std::string& path, Logger logger, std::chrono::milliseconds busy_timeout = kBusyTimeout);
    // Dropping a handle stops its worker after the queued jobs, without waiting.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    const std::string& path() const;

    Value get(const std::string& key);
    void set(const std::string& key, const Value& value);
    void remove(const std::string& key);
    bool contains(const std::string& key);
    std::vector<std::string> keys();
    std::vector<StoredEntry> values();  // entries with an empty key
    std::vector<StoredEntry> items();
    void clear();
    std::int64_t count();

    // An explicit transaction, for changes that must land together or not at
    // all. begin_immediate takes the file's write lock at once (waiting up to
    // the busy time-out) and fails if it cannot; the writes after it return
    // before they are committed, and only commit makes them last. rollback
    // drops them; it does nothing when no transaction is open.
    void begin_immediate();
    void commit();
    void rollback();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};
