#include "store/key_value_store.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <utility>

#include "common/log_macros.h"
#include "store/sqlite_open.h"
#include "store/value_codec.h"

std::string quoted_for_log(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

Value StoredEntry::value() const { return decode_value(bytes); }

Change Change::put(const std::string& key, const Value& value) { return {set, key, encode_value(value)}; }

MissingKeyError::MissingKeyError(const std::string& key)
    : std::out_of_range("no entry for key " + quoted_for_log(key) + " in the store"), key_(key) {}

StoreFailure store_failure_of_code(int sqlite_result) {
    switch (sqlite_result & 0xff) {
        case SQLITE_BUSY:
            return StoreFailure::locked;
        case SQLITE_READONLY:
            return StoreFailure::read_only;
        case SQLITE_FULL:
            return StoreFailure::disk_full;
        case SQLITE_CANTOPEN:
            return StoreFailure::cannot_open;
        case SQLITE_IOERR:
            return StoreFailure::io_error;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StoreFailure::damaged;
        default:
            return StoreFailure::other;
    }
}

namespace {

// SQLite's words of a store error: report() appends " [KeyValueStore::...]".
std::string sqlite_words(const std::string& message) {
    const auto at = message.rfind(" [KeyValueStore::");
    return at == std::string::npos ? message : message.substr(0, at);
}

StoreFailure failure_of_words(const std::string& words) {
    for (const int code :
         {SQLITE_BUSY, SQLITE_READONLY, SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_IOERR, SQLITE_CORRUPT, SQLITE_NOTADB})
        if (words == sqlite3_errstr(code)) return store_failure_of_code(code);
    return StoreFailure::other;
}

}  // namespace

StoreError::StoreError(const std::string& message)
    : std::runtime_error(message), kind_(failure_of_words(sqlite_words(message))) {}

StoreFailure store_failure_kind(const std::exception& e) {
    if (const auto* store = dynamic_cast<const StoreError*>(&e)) return store->kind();
    // Other code that speaks to SQLite (the backups) passes its words on.
    return failure_of_words(e.what());
}

std::string store_failure_detail(const std::exception& e) {
    if (dynamic_cast<const StoreError*>(&e)) return sqlite_words(e.what());
    return e.what();
}

namespace {

enum class Op {
    open,
    get,
    set,
    contains,
    remove,
    keys,
    values,
    items,
    clear,
    count,
    begin,
    commit,
    rollback,
    close,
    write,
    load,
    backup,
    barrier
};

const char* op_name(Op op) {
    switch (op) {
        case Op::open:
            return "open";
        case Op::get:
            return "get";
        case Op::set:
            return "set";
        case Op::contains:
            return "contains";
        case Op::remove:
            return "remove";
        case Op::keys:
            return "keys";
        case Op::values:
            return "values";
        case Op::items:
            return "items";
        case Op::clear:
            return "clear";
        case Op::count:
            return "count";
        case Op::begin:
            return "begin_immediate";
        case Op::commit:
            return "commit";
        case Op::rollback:
            return "rollback";
        case Op::close:
            return "close";
        case Op::write:
            return "write";
        case Op::load:
            return "hold_rows";
        case Op::backup:
            return "run_queued";
        case Op::barrier:
            return "flush";
    }
    return "?";
}

// A caller's place to wait for one job and find its result. Lives on the
// caller's stack; the worker fills it in and then sets `done`, its last touch.
// A job's failure: its kind and SQLite's words (with the job, once reported).
struct JobFailure {
    StoreFailure kind = StoreFailure::other;
    std::string message;
};

struct Ticket {
    std::atomic<bool> done{false};
    bool found = false;
    std::string bytes;
    std::vector<StoredEntry> rows;
    std::int64_t number = 0;
    std::optional<JobFailure> error;
};

struct Job {
    Op op;
    // The calling operation, for error reports: the store is driven from many
    // places, and the worker's own stack says nothing about who asked.
    Op caller;
    std::string key;
    std::string bytes;
    std::thread::id queued_by;
    Ticket* ticket = nullptr;     // null: nobody waits for this job
    std::vector<Change> changes;  // Op::write
    KeyValueStore::Done done;     // Op::write, Op::backup: told the outcome
    bool coalesce = false;        // a set_coalesced, which a later one may replace
    std::function<void()> run;    // Op::backup
    // A ticket that outlives a caller who stopped waiting (flush's deadline).
    std::shared_ptr<Ticket> owned;
};

// The rows as a held handle shows them, in store order.
class Rows {
public:
    void apply(const Change& c) {
        switch (c.kind) {
            case Change::set:
                erase(c.key);
                at_[c.key] = next_;
                ordered_.emplace(next_++, std::make_pair(c.key, c.bytes));
                break;
            case Change::remove:
                erase(c.key);
                break;
            case Change::clear:
                ordered_.clear();
                at_.clear();
                break;
        }
    }
    const std::string* find(const std::string& key) const {
        const auto it = at_.find(key);
        return it == at_.end() ? nullptr : &ordered_.at(it->second).second;
    }
    std::size_t size() const { return at_.size(); }
    template <class F>
    void each(F f) const {
        for (const auto& [order, row] : ordered_) f(row.first, row.second);
    }

private:
    void erase(const std::string& key) {
        if (const auto it = at_.find(key); it != at_.end()) {
            ordered_.erase(it->second);
            at_.erase(it);
        }
    }
    std::uint64_t next_ = 0;
    std::map<std::uint64_t, std::pair<std::string, std::string>> ordered_;
    std::unordered_map<std::string, std::uint64_t> at_;
};

std::string doubled_backslashes(const std::string& path) {
    std::string out;
    for (char c : path) {
        out.push_back(c);
        if (c == '\\') out.push_back('\\');
    }
    return out;
}

// A hand-over between threads costs a sleep and a wake-up, several times the
// statement it carries. Each side first polls for a short while, yielding the
// processor between polls: on an idle machine the other side answers within
// that time, and on a busy one the yield lets others (the other side too) run
// instead of burning the time slice.
template <class Ready>
bool poll_until(Ready ready) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::microseconds(50);
    for (unsigned i = 1;; ++i) {
        if (ready()) return true;
        if (i % 16 == 0 && clock::now() > until) return false;
        std::this_thread::yield();
    }
}

std::string thread_name(std::thread::id id) {
    std::ostringstream s;
    s << id;
    return s.str();
}

}  // namespace

struct KeyValueStore::Impl {
    std::string path;
    Logger logger;
    std::chrono::milliseconds busy_timeout{KeyValueStore::kBusyTimeout};

    std::mutex mutex;
    std::deque<Job> jobs;
    // Held rows: `view` is what readers see (the file as committed plus every
    // write still queued), under the mutex; `committed` is what the file holds,
    // the worker's alone.
    std::atomic<bool> holding{false};
    Rows view;
    std::atomic<std::uint64_t> view_version{0};  // raised under the mutex at every change of view
    Rows committed;
    KeyValueStore::FailureHandler failure_handler;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> last_coalesced;  // worker only
    std::atomic<std::size_t> queued{0};  // jobs.size(), for spinning without the lock
    std::condition_variable has_jobs;
    bool worker_sleeps = false;
    std::condition_variable job_done;
    int callers_sleeping = 0;

    // Touched by the worker thread only.
    sqlite3* db = nullptr;
    struct Statements {
        sqlite3_stmt* get = nullptr;
        sqlite3_stmt* set = nullptr;
        sqlite3_stmt* contains = nullptr;
        sqlite3_stmt* remove = nullptr;
        sqlite3_stmt* keys = nullptr;
        sqlite3_stmt* rows = nullptr;
        sqlite3_stmt* clear = nullptr;
        sqlite3_stmt* count = nullptr;
    } statements;

    static void run(std::shared_ptr<Impl> self);
    bool carry_out(Job& job, Ticket* t);
    void open_connection();
    void close_connection();
    void report(const Job& job, JobFailure& failure);

    void queue(Job job);
    bool flush(std::chrono::milliseconds deadline);
    // Queues the job and waits for its result.
    void call(Job job, Ticket& t);
    // The view as the file plus every write still queued; under the mutex.
    void rebuild_view();
    void write_changes(const std::vector<Change>& changes);
    // A coalesced set at the head of an otherwise empty queue whose key was
    // written less than the interval ago waits until then. Under the mutex.
    std::optional<std::chrono::steady_clock::time_point> deferred_until();
};

namespace {

class SqliteFailure : public std::runtime_error {
public:
    SqliteFailure(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    int code;
};

void check(sqlite3* db, int rc, int ok = SQLITE_OK) {
    if (rc != ok) throw SqliteFailure(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// Runs a statement to its end (or first row), resetting it whatever happens.
class StatementRun {
public:
    StatementRun(sqlite3* db, sqlite3_stmt* statement) : db_(db), st_(statement) {}
    ~StatementRun() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

    void bind_text(int i, const std::string& s) {
        check(db_, sqlite3_bind_text64(st_, i, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    void bind_blob(int i, const std::string& s) {
        check(db_, sqlite3_bind_blob64(st_, i, s.data(), s.size(), SQLITE_STATIC));
    }
    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw SqliteFailure(rc, sqlite3_errmsg(db_));
    }
    std::string column(int i) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st_, i));
        const int n = sqlite3_column_bytes(st_, i);
        return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
    }
    std::int64_t column_int(int i) { return sqlite3_column_int64(st_, i); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_;
};

}  // namespace

void KeyValueStore::Impl::open_connection() {
    const int rc = open_sqlite(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        db = nullptr;
        throw SqliteFailure(rc, message);
    }
    try {
        check(db, sqlite3_extended_result_codes(db, 1));
        check(db, sqlite3_busy_timeout(db, static_cast<int>(busy_timeout.count())));
        // SQLite opens any file lazily; these first statements are where a file
        // that is not a database is found out.
        check(db, sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr));
        // EXTRA: a commit has reached the disk when it returns, and so has the
        // journal's deletion, so a power cut neither damages the file nor
        // undoes a write that was reported done.
        check(db, sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr));
        check(db, sqlite3_exec(db, R"(CREATE TABLE IF NOT EXISTS "unnamed" (key TEXT PRIMARY KEY, value BLOB))",
                               nullptr, nullptr, nullptr));
        auto prepare = [this](const char* sql, sqlite3_stmt** out) {
            check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr));
        };
        prepare(R"(SELECT value FROM "unnamed" WHERE key = ?1)", &statements.get);
        prepare(R"(REPLACE INTO "unnamed" (key, value) VALUES (?1, ?2))", &statements.set);
        prepare(R"(SELECT 1 FROM "unnamed" WHERE key = ?1)", &statements.contains);
        prepare(R"(DELETE FROM "unnamed" WHERE key = ?1)", &statements.remove);
        prepare(R"(SELECT key FROM "unnamed" ORDER BY rowid)", &statements.keys);
        prepare(R"(SELECT key, value FROM "unnamed" ORDER BY rowid)", &statements.rows);
        prepare(R"(DELETE FROM "unnamed")", &statements.clear);
        prepare(R"(SELECT COUNT(*) FROM "unnamed")", &statements.count);
    } catch (...) {
        close_connection();
        throw;
    }
}

void KeyValueStore::Impl::close_connection() {
    for (sqlite3_stmt* s : {statements.get, statements.set, statements.contains, statements.remove, statements.keys,
                            statements.rows, statements.clear, statements.count})
        sqlite3_finalize(s);
    statements = {};
    sqlite3_close_v2(db);
    db = nullptr;
}

// Logs a failed job with the operation and thread that queued it, and turns
// SQLite's message into the error the caller sees.
void KeyValueStore::Impl::report(const Job& job, JobFailure& failure) {
    std::string& message = failure.message;
    std::string where = std::string("KeyValueStore::") + op_name(job.caller);
    if (!job.key.empty()) where += "(" + quoted_for_log(job.key) + ")";
    if (job.op != job.caller) where += std::string(", step ") + op_name(job.op);
    where += " on '" + path + "', queued by thread " + thread_name(job.queued_by);
    TLOG_ERROR(logger, "SQLite error: {}; job queued by {}", message, where);
    message += " [" + where + "]";
}

// Carries out one job into *t (which may be a scratch ticket). Returns false
// once the worker should stop.
bool KeyValueStore::Impl::carry_out(Job& job, Ticket* t) {
    switch (job.op) {
        case Op::open:
            open_connection();
            return true;
        case Op::close:
            close_connection();
            return false;
        default:
            break;
    }
    switch (job.op) {
        case Op::get: {
            StatementRun run(db, statements.get);
            run.bind_text(1, job.key);
            t->found = run.step();
            if (t->found) t->bytes = run.column(0);
            break;
        }
        case Op::set: {
            // Autocommit: the statement is its own transaction, so once it is
            // done the row is committed.
            StatementRun run(db, statements.set);
            run.bind_text(1, job.key);
            run.bind_blob(2, job.bytes);
            run.step();
            break;
        }
        case Op::contains: {
            StatementRun run(db, statements.contains);
            run.bind_text(1, job.key);
            t->found = run.step();
            break;
        }
        case Op::remove: {
            StatementRun run(db, statements.remove);
            run.bind_text(1, job.key);
            run.step();
            break;
        }
        case Op::keys: {
            // A snapshot: every row is read before the next job runs.
            StatementRun run(db, statements.keys);
            while (run.step()) t->rows.push_back(StoredEntry{run.column(0), {}});
            break;
        }
        case Op::values:
        case Op::items: {
            StatementRun run(db, statements.rows);
            const bool with_keys = job.op == Op::items;
            while (run.step()) t->rows.push_back(StoredEntry{with_keys ? run.column(0) : std::string(), run.column(1)});
            break;
        }
        case Op::clear: {
            StatementRun run(db, statements.clear);
            run.step();
            break;
        }
        case Op::count: {
            StatementRun run(db, statements.count);
            if (run.step()) t->number = run.column_int(0);
            break;
        }
        case Op::begin:
            // Takes the write lock now (waiting up to the busy time-out), so
            // that a store which cannot be written is found out before
            // anything changes.
            check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
            break;
        case Op::commit:
            check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
            break;
        case Op::write:
            write_changes(job.changes);
            break;
        case Op::load: {
            Rows rows;
            StatementRun run(db, statements.rows);
            while (run.step()) rows.apply(Change{Change::set, run.column(0), run.column(1)});
            committed = std::move(rows);
            std::lock_guard lock(mutex);
            rebuild_view();
            holding.store(true, std::memory_order_release);
            break;
        }
        case Op::backup:
            if (job.run) job.run();
            break;
        case Op::rollback:
            // A failed COMMIT may already have ended the transaction.
            if (!sqlite3_get_autocommit(db)) check(db, sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr));
            break;
        default:
            break;
    }
    return true;
}

void KeyValueStore::Impl::write_changes(const std::vector<Change>& changes) {
    // Several changes are one transaction; inside one the caller opened
    // (begin_immediate) they join it.
    const bool own = changes.size() > 1 && sqlite3_get_autocommit(db);
    if (own) check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    try {
        for (const Change& c : changes) {
            if (c.kind == Change::set) {
                StatementRun run(db, statements.set);
                run.bind_text(1, c.key);
                run.bind_blob(2, c.bytes);
                run.step();
            } else if (c.kind == Change::remove) {
                StatementRun run(db, statements.remove);
                run.bind_text(1, c.key);
                run.step();
            } else {
                StatementRun run(db, statements.clear);
                run.step();
            }
        }
        if (own) check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    } catch (...) {
        if (own && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void KeyValueStore::Impl::rebuild_view() {
    view_version.fetch_add(1, std::memory_order_release);
    view = committed;
    for (const Job& j : jobs)
        if (j.op == Op::write)
            for (const Change& c : j.changes) view.apply(c);
}

std::optional<std::chrono::steady_clock::time_point> KeyValueStore::Impl::deferred_until() {
    if (jobs.size() != 1 || !jobs.front().coalesce) return std::nullopt;
    const auto it = last_coalesced.find(jobs.front().changes.front().key);
    if (it == last_coalesced.end()) return std::nullopt;
    const auto until = it->second + KeyValueStore::kCoalesceInterval;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    return until;
}

void KeyValueStore::Impl::run(std::shared_ptr<Impl> self) {
    for (;;) {
        Job job;
        poll_until([&] { return self->queued.load(std::memory_order_acquire) > 0; });
        {
            std::unique_lock lock(self->mutex);
            for (;;) {
                if (self->jobs.empty()) {
                    self->worker_sleeps = true;
                    self->has_jobs.wait(lock, [&] { return !self->jobs.empty(); });
                    self->worker_sleeps = false;
                } else if (const auto until = self->deferred_until()) {
                    // Woken early by any new job: one behind it ends the wait.
                    self->worker_sleeps = true;
                    self->has_jobs.wait_until(lock, *until);
                    self->worker_sleeps = false;
                } else {
                    break;
                }
            }
            job = std::move(self->jobs.front());
            self->jobs.pop_front();
            self->queued.store(self->jobs.size(), std::memory_order_release);
        }
        Ticket scratch;
        Ticket* t = job.ticket ? job.ticket : &scratch;
        bool keep_going = true;
        std::optional<JobFailure> error;
        try {
            keep_going = self->carry_out(job, t);
        } catch (const SqliteFailure& e) {
            error = JobFailure{store_failure_of_code(e.code), e.what()};
            if (job.op == Op::open) keep_going = false;  // no connection to serve
        } catch (const std::exception& e) {
            error = JobFailure{StoreFailure::other, e.what()};
            if (job.op == Op::open) keep_going = false;  // no connection to serve
        }
        if (error) self->report(job, *error);
        if (job.op == Op::write && self->holding.load(std::memory_order_acquire)) {
            if (!error) {
                for (const Change& c : job.changes) self->committed.apply(c);
            } else {
                // Taken back: what readers see is the file plus the writes
                // still to come.
                std::lock_guard lock(self->mutex);
                self->rebuild_view();
            }
        }
        if (job.coalesce) self->last_coalesced[job.changes.front().key] = std::chrono::steady_clock::now();
        if (job.op == Op::write) {
            std::exception_ptr failure;
            if (error) failure = std::make_exception_ptr(StoreError(error->kind, error->message));
            KeyValueStore::FailureHandler handler;
            if (error && !job.done) {
                std::lock_guard lock(self->mutex);
                handler = self->failure_handler;
            }
            // Whatever these do, the worker goes on.
            try {
                if (job.done)
                    job.done(failure);
                else if (handler)
                    handler(std::string("KeyValueStore::") + op_name(job.caller) + " on '" + self->path + "'", failure);
            } catch (const std::exception& e) {
                TLOG_ERROR(self->logger, "a store write's outcome handler failed: {}", e.what());
            }
        }
        bool wake = false;
        {
            std::lock_guard lock(self->mutex);
            // A job nobody waits for is the close, which ends the worker:
            // its error, if any, has been logged and goes no further.
            if (error && job.ticket) job.ticket->error = std::move(error);
            // Set under the mutex so that a sleeping caller cannot miss it.
            if (job.ticket) job.ticket->done.store(true, std::memory_order_release);
            wake = self->callers_sleeping > 0;
        }
        if (wake) self->job_done.notify_all();
        if (!keep_going) return;
    }
}

void KeyValueStore::Impl::queue(Job job) {
    job.queued_by = std::this_thread::get_id();
    bool wake = false;
    {
        std::lock_guard lock(mutex);
        if (job.op == Op::write && holding.load(std::memory_order_relaxed)) {
            view_version.fetch_add(1, std::memory_order_release);
            for (const Change& c : job.changes) view.apply(c);
        }
        if (job.coalesce && !jobs.empty() && jobs.back().coalesce &&
            jobs.back().changes.front().key == job.changes.front().key) {
            // Not started yet: the later value takes its place.
            jobs.back().changes = std::move(job.changes);
            jobs.back().done = std::move(job.done);
            return;
        }
        jobs.push_back(std::move(job));
        queued.store(jobs.size(), std::memory_order_release);
        wake = worker_sleeps;
    }
    if (wake) has_jobs.notify_one();
}

void KeyValueStore::Impl::call(Job job, Ticket& t) {
    job.ticket = &t;
    queue(std::move(job));
    if (!poll_until([&] { return t.done.load(std::memory_order_acquire); })) {
        std::unique_lock lock(mutex);
        ++callers_sleeping;
        job_done.wait(lock, [&] { return t.done.load(std::memory_order_acquire); });
        --callers_sleeping;
    }
    if (t.error) throw StoreError(t.error->kind, t.error->message);
}

namespace {

Job write_job(Op caller, const std::string& key, std::vector<Change> changes, KeyValueStore::Done done = {}) {
    Job job{Op::write, caller, key};
    job.changes = std::move(changes);
    job.done = std::move(done);
    return job;
}

}  // namespace

KeyValueStore::KeyValueStore(const std::string& path, Logger logger, std::chrono::milliseconds busy_timeout)
    : impl_(std::make_shared<Impl>()) {
    impl_->path = path;
    impl_->logger = std::move(logger);
    impl_->busy_timeout = busy_timeout;
    TLOG_INFO(impl_->logger, "opening Sqlite table 'unnamed' in '{}'", doubled_backslashes(path));
    // The worker shares the state, so a dropped handle never leaves it dangling;
    // it is detached so that it never holds up the end of the process.
    std::thread(&Impl::run, impl_).detach();
    Ticket t;
    impl_->call(Job{Op::open, Op::open}, t);
}

KeyValueStore::~KeyValueStore() { impl_->queue(Job{Op::close, Op::close}); }

const std::string& KeyValueStore::path() const { return impl_->path; }

std::chrono::milliseconds KeyValueStore::busy_timeout() const { return impl_->busy_timeout; }

Value KeyValueStore::get(const std::string& key) {
    if (holds_rows()) {
        std::string bytes;
        {
            std::lock_guard lock(impl_->mutex);
            const std::string* held = impl_->view.find(key);
            if (!held) throw MissingKeyError(key);
            bytes = *held;
        }
        return decode_value(bytes);
    }
    Ticket t;
    impl_->call(Job{Op::get, Op::get, key}, t);
    if (!t.found) throw MissingKeyError(key);
    return decode_value(t.bytes);
}

void KeyValueStore::set(const std::string& key, const Value& value) {
    if (holds_rows()) return impl_->queue(write_job(Op::set, key, {Change::put(key, value)}));
    Ticket t;
    impl_->call(Job{Op::set, Op::set, key, encode_value(value)}, t);
}

void KeyValueStore::remove(const std::string& key) {
    if (holds_rows()) {
        if (!contains(key)) throw MissingKeyError(key);
        return impl_->queue(write_job(Op::remove, key, {Change::erase(key)}));
    }
    // Two jobs: the test and the delete. Another thread may remove the key in
    // between; the delete then removes nothing.
    Ticket present;
    impl_->call(Job{Op::contains, Op::remove, key}, present);
    if (!present.found) throw MissingKeyError(key);
    Ticket t;
    impl_->call(Job{Op::remove, Op::remove, key}, t);
}

bool KeyValueStore::contains(const std::string& key) {
    if (holds_rows()) {
        std::lock_guard lock(impl_->mutex);
        return impl_->view.find(key) != nullptr;
    }
    Ticket t;
    impl_->call(Job{Op::contains, Op::contains, key}, t);
    return t.found;
}

namespace {

std::vector<StoredEntry> held_rows(std::mutex& mutex, const Rows& rows, bool keys, bool values) {
    std::vector<StoredEntry> out;
    std::lock_guard lock(mutex);
    out.reserve(rows.size());
    rows.each([&](const std::string& k, const std::string& v) {
        out.push_back(StoredEntry{keys ? k : std::string(), values ? v : std::string()});
    });
    return out;
}

}  // namespace

std::vector<std::string> KeyValueStore::keys() {
    if (holds_rows()) {
        std::vector<std::string> out;
        for (auto& r : held_rows(impl_->mutex, impl_->view, true, false)) out.push_back(std::move(r.key));
        return out;
    }
    Ticket t;
    impl_->call(Job{Op::keys, Op::keys}, t);
    std::vector<std::string> out;
    out.reserve(t.rows.size());
    for (auto& r : t.rows) out.push_back(std::move(r.key));
    return out;
}

std::vector<StoredEntry> KeyValueStore::values() {
    if (holds_rows()) return held_rows(impl_->mutex, impl_->view, false, true);
    Ticket t;
    impl_->call(Job{Op::values, Op::values}, t);
    return std::move(t.rows);
}

std::vector<StoredEntry> KeyValueStore::items() {
    if (holds_rows()) return held_rows(impl_->mutex, impl_->view, true, true);
    Ticket t;
    impl_->call(Job{Op::items, Op::items}, t);
    return std::move(t.rows);
}

void KeyValueStore::clear() {
    // The queue is first-in first-out, so every earlier job is done before the
    // delete runs.
    if (holds_rows()) return impl_->queue(write_job(Op::clear, {}, {Change::wipe()}));
    Ticket t;
    impl_->call(Job{Op::clear, Op::clear}, t);
}

std::int64_t KeyValueStore::count() {
    if (holds_rows()) {
        std::lock_guard lock(impl_->mutex);
        return static_cast<std::int64_t>(impl_->view.size());
    }
    Ticket t;
    impl_->call(Job{Op::count, Op::count}, t);
    return t.number;
}

void KeyValueStore::begin_immediate() {
    Ticket t;
    impl_->call(Job{Op::begin, Op::begin}, t);
}

void KeyValueStore::commit() {
    Ticket t;
    impl_->call(Job{Op::commit, Op::commit}, t);
}

void KeyValueStore::rollback() {
    Ticket t;
    impl_->call(Job{Op::rollback, Op::rollback}, t);
}

void KeyValueStore::hold_rows() {
    if (holds_rows()) return;
    Ticket t;
    impl_->call(Job{Op::load, Op::load}, t);
}

void KeyValueStore::reload_rows() {
    Ticket t;
    impl_->call(Job{Op::load, Op::load}, t);
}

bool KeyValueStore::holds_rows() const { return impl_->holding.load(std::memory_order_acquire); }

std::uint64_t KeyValueStore::rows_version() const {
    if (!holds_rows()) return 0;
    return impl_->view_version.load(std::memory_order_acquire);
}

std::uint64_t KeyValueStore::visit_items(const Visitor& fn) {
    if (holds_rows()) {
        std::lock_guard lock(impl_->mutex);
        impl_->view.each([&](const std::string& k, const std::string& v) { fn(k, v); });
        return impl_->view_version.load(std::memory_order_relaxed);
    }
    for (const StoredEntry& entry : items()) fn(entry.key, entry.bytes);
    return 0;
}

void KeyValueStore::set_failure_handler(FailureHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->failure_handler = std::move(handler);
}

void KeyValueStore::write(std::vector<Change> changes, Done done) {
    if (changes.empty()) {
        if (done) done(nullptr);
        return;
    }
    impl_->queue(write_job(Op::write, {}, std::move(changes), std::move(done)));
}

void KeyValueStore::write_now(std::vector<Change> changes) {
    if (changes.empty()) return;
    // The caller hears of a failure from the exception alone.
    Job job = write_job(Op::write, {}, std::move(changes), [](std::exception_ptr) {});
    Ticket t;
    impl_->call(std::move(job), t);
}

void KeyValueStore::set_coalesced(const std::string& key, const Value& value, Done done) {
    Job job = write_job(Op::set, key, {Change::put(key, value)}, std::move(done));
    job.coalesce = true;
    impl_->queue(std::move(job));
}

void KeyValueStore::run_queued(std::function<void()> fn) {
    Job job{Op::backup, Op::backup};
    job.run = std::move(fn);
    impl_->queue(std::move(job));
}

bool KeyValueStore::flush(std::chrono::milliseconds deadline) { return impl_->flush(deadline); }

std::function<bool(std::chrono::milliseconds)> KeyValueStore::flusher() const {
    return [impl = impl_](std::chrono::milliseconds deadline) { return impl->flush(deadline); };
}

bool KeyValueStore::Impl::flush(std::chrono::milliseconds deadline) {
    Job job{Op::barrier, Op::barrier};
    job.owned = std::make_shared<Ticket>();
    job.ticket = job.owned.get();
    const std::shared_ptr<Ticket> t = job.owned;
    queue(std::move(job));
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::unique_lock lock(mutex);
    ++callers_sleeping;
    const bool done = job_done.wait_until(lock, until, [&] { return t->done.load(std::memory_order_acquire); });
    --callers_sleeping;
    return done;
}
