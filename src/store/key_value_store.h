#pragma once
// One open store file: an SQLite database with the single table "unnamed" of
// text keys and encoded values, in store order (ascending rowid; a rewritten key
// moves to the end). A worker thread owns the only connection; every call may
// come from any thread and blocks until its own jobs are done. Writes return
// only once committed, and a committed write survives a power cut
// (synchronous=EXTRA with the rollback journal).
//
// A handle that holds its rows (hold_rows: the program's long-lived ones) never
// makes a caller wait for the disk: reads are answered from the rows it holds,
// writes change them at once and are committed by the worker afterwards, in
// order. A write the file refuses is taken back from the rows held, and its
// failure goes to the write's `Done` or to the handle's failure handler.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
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

// What kind of failure stopped a store operation: what a window needs to tell
// the user, without the words of SQLite (kept in the error's detail and the log).
enum class StoreFailure {
    other,      // see the detail
    locked,     // another connection holds the file past the busy time-out
    read_only,  // the file or its folder may not be written
    disk_full,
    cannot_open,  // no such folder, no permission
    io_error,
    damaged,  // not a database, or a damaged one
};

// The kind of an SQLite result code (extended or primary).
StoreFailure store_failure_of_code(int sqlite_result);

// SQLite refused a statement, or the file could not be opened. what() is for
// the log: SQLite's words, then the job that failed.
class StoreError : public std::runtime_error {
public:
    StoreError(StoreFailure kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    // From a message alone (one that was kept as text): the kind is read from
    // SQLite's words at its start.
    explicit StoreError(const std::string& message);
    StoreFailure kind() const { return kind_; }

private:
    StoreFailure kind_;
};

// Any failure of a store operation, as a kind and SQLite's words without the
// job's location (which is for the log). An error that is not a StoreError is
// read from its what() (SQLite's words passed on, or "other").
StoreFailure store_failure_kind(const std::exception& e);
std::string store_failure_detail(const std::exception& e);

// One row of a listing. The value is decoded only when asked for, so a listing
// delivers every readable row before a broken one.
struct StoredEntry {
    std::string key;
    std::string bytes;
    Value value() const;
};

// One change of a write: all the changes of one write are committed in one
// transaction, or none of them.
struct Change {
    enum Kind { set, remove, clear } kind = set;
    std::string key;
    std::string bytes;  // the encoded value of a set
    static Change put(const std::string& key, const Value& value);
    static Change erase(const std::string& key) { return {remove, key, {}}; }
    static Change wipe() { return {clear, {}, {}}; }
};

class KeyValueStore {
public:
    // A write's outcome, called on the store's worker thread: null once the
    // write is committed, else what SQLite said.
    using Done = std::function<void(std::exception_ptr)>;
    // Failures of writes that were given no Done of their own: the operation
    // (for the log) and the error. Called on the worker thread.
    using FailureHandler = std::function<void(const std::string& where, std::exception_ptr error)>;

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
    // How long a statement waits for a file another connection holds.
    std::chrono::milliseconds busy_timeout() const;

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

    // Reads every row into the handle (waiting for the worker once); from then
    // on reads come from the rows held and set, remove and clear return at once
    // (remove still fails at once for a key that is not held).
    void hold_rows();
    bool holds_rows() const;
    // Reads the rows held afresh from the file, after the writes queued so
    // far (another connection has changed it: a restore of defaults). Waits.
    void reload_rows();
    void set_failure_handler(FailureHandler handler);
    // Changes whenever the rows held change (a write, a write taken back, a
    // reload); 0 while the handle holds no rows, when nothing read from it
    // may be kept. For a reader that keeps what it derived from the rows.
    std::uint64_t rows_version() const;
    // Every entry in store order, without copies: from the rows held, under
    // the handle's lock (fn must not call the handle), else from a listing.
    // Returns the rows_version of what it visited.
    using Visitor = std::function<void(std::string_view key, std::string_view bytes)>;
    std::uint64_t visit_items(const Visitor& fn);

    // Queues the changes as one transaction and returns at once; on a handle
    // that holds its rows they are visible to reads at once.
    void write(std::vector<Change> changes, Done done = {});
    // The same, waiting until they are committed; throws StoreError.
    void write_now(std::vector<Change> changes);
    // A set that may be merged with the next ones of the same key: the worker
    // writes one key this way at most once per coalesce_interval, always the
    // last value, and never out of order with other writes. For a slider drag.
    static constexpr std::chrono::milliseconds kCoalesceInterval{100};
    void set_coalesced(const std::string& key, const Value& value, Done done = {});
    // Runs fn on the store's worker after every job queued before it and
    // before any queued after it, with no transaction open (a copy of the
    // file made then holds exactly those writes). Queued: returns at once.
    // What fn throws is logged.
    void run_queued(std::function<void()> fn);
    // Waits up to `deadline` until every job queued so far is done. False when
    // the time ran out. Not for the GUI thread.
    bool flush(std::chrono::milliseconds deadline);
    // flush, as a call that keeps the store's worker state alive by itself
    // (for a thread that may outlive the handle).
    std::function<bool(std::chrono::milliseconds)> flusher() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};
