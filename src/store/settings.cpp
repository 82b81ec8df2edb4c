/*
 * Supplies the default settings and the typed access to stored ones, and resets both store files
 * together. Reads go through read_setting, which measures a stored value against its default's
 * shape and falls back to that default, so the typed readers need no error path for a missing or
 * malformed row. Ordinary access uses KeyValueStore, but reset_stores opens its own SQLite
 * connection because its one transaction must span two files. A failed reset surfaces as
 * ResetError; a failure that cannot yet be tied to a file travels as UnplacedFailure until the
 * rollback is done.
 */
#include "store/settings.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/log_macros.h"
#include "common/utf8_path.h"
#include "store/sqlite_open.h"
#include "store/value_codec.h"

// The alternative each default holds is also the type its stored value must have, because
// read_setting compares variant indexes. Changing std::int64_t{1} to a string here would make
// every integer already stored under that key read as the default.
const std::vector<std::pair<std::string, Item>>& default_settings() {
    static const std::vector<std::pair<std::string, Item>> defaults{
        {key::tile_theme_name, std::string("Acrylic")},
        {key::tile_geometry, Quad{300, 84, 20, 20}},
        {key::tile_top, std::int64_t{1}},
        {key::tile_auto_margin, std::int64_t{1}},
        {key::tile_auto_margin_length, std::int64_t{3}},
        {key::tile_transparent, std::int64_t{0}},
        {key::theme_name, std::string("sandstone")},
        {key::mode, std::string(kNormalMode)},
        {key::reopen_to_backend, std::int64_t{0}},
        {key::auto_run, std::int64_t{0}},
        {key::task_geometry, Quad{276, 60, 12, 12}},
        {key::task_radius, std::int64_t{0}},
        {key::time_scale, std::int64_t{8}},
        {key::title_scale, std::int64_t{14}},
        {key::count_scale, std::int64_t{20}},
    };
    return defaults;
}

// The reference points into the static table, so it stays valid for the rest of the program. A
// name outside the table throws instead of yielding a made-up default.
const Item& default_setting(const std::string& name) {
    for (const auto& [k, item] : default_settings())
        if (k == name) return item;
    throw std::out_of_range("'" + name + "' is not a setting");
}

// Each default is a write of its own, so an interruption can leave only the first few stored;
// read_setting fills in the others as they are read.
void write_defaults(KeyValueStore& settings) {
    for (const auto& [k, item] : default_settings()) write_setting(settings, k, item);
}

// The item is wrapped in a one-element list because read_setting rejects any other length.
void write_setting(KeyValueStore& settings, const std::string& name, const Item& item) {
    settings.set(name, Value{item});
}

Item read_setting(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    // Looked up before the store is touched, so an unknown name throws without reading or writing
    // a row.
    const Item& fallback = default_setting(name);
    Value value;
    // Only a missing key and an undecodable value are turned into the default; any other exception
    // reaches the caller.
    try {
        value = settings.get(name);
    } catch (const MissingKeyError&) {
        TLOG_INFO(logger, "setting '{}' is missing from the settings store; writing its default", name);
        write_setting(settings, name, fallback);
        return fallback;
    } catch (const DecodeError& e) {
        // Left in place: whatever is stored there is not ours to destroy.
        TLOG_ERROR(logger, "setting '{}' cannot be read ({}); using its default", name, e.what());
        return fallback;
    }
    // The size is tested first because front() on an empty list is undefined. A tile_top stored as
    // the text "1" has one element but the wrong alternative, so the integer default is returned
    // and the row stays as it is.
    if (value.size() != 1 || value.front().index() != fallback.index()) {
        TLOG_ERROR(logger, "setting '{}' has an unexpected shape; using its default", name);
        return fallback;
    }
    return value.front();
}

// The item returned has the same alternative as the default, so std::get throws
// std::bad_variant_access only when the name belongs to another type, for example read_int on
// "mode". The same holds for the two readers below.
std::int64_t read_int(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    return std::get<std::int64_t>(read_setting(settings, name, logger));
}

std::string read_text(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    return std::get<std::string>(read_setting(settings, name, logger));
}

Quad read_quad(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    return std::get<Quad>(read_setting(settings, name, logger));
}

std::string task_store_path(const std::string& data_dir) { return data_dir + "/" + kTaskStoreFile; }

std::string settings_store_path(const std::string& data_dir) { return data_dir + "/" + kSettingsStoreFile; }

bool first_run_if_needed(const std::string& data_dir, const Logger& logger) {
    std::error_code ec;
    // The error_code overload reports trouble through the returned type instead of throwing, which
    // lets the test below tell absence from other failures.
    const auto status = std::filesystem::status(path_from_utf8(settings_store_path(data_dir)), ec);
    // Only a file that is known to be absent makes a first run; any other
    // trouble is left to the open that follows, which reports it.
    if (status.type() != std::filesystem::file_type::not_found) return false;
    TLOG_INFO(logger, "第一次运行");
    // Opening creates the file, so the next call returns false. This handle holds no rows, so each
    // default is committed before its set returns and nothing is pending when the handle is
    // dropped.
    KeyValueStore settings(settings_store_path(data_dir), logger);
    write_defaults(settings);
    return true;
}

namespace {

using Step = ResetError::Step;
using Files = ResetError::Files;

// A statement over both files that failed: which one stood in the way is
// found out once the transaction is rolled back.
struct UnplacedFailure {
    Step step;
    StoreFailure kind;
    std::string detail;
};

// A locked write on both files reads "nothing changed: cannot write my_db.sqlite and
// my_setting.sqlite (database is locked)".
std::string reset_error_text(Step step, Files files, const std::string& detail) {
    const char* names = files == Files::tasks      ? kTaskStoreFile
                        : files == Files::settings ? kSettingsStoreFile
                                                   : "my_db.sqlite and my_setting.sqlite";
    return std::string("nothing changed: cannot ") + (step == Step::open ? "open " : "write ") + names + " (" + detail +
           ")";
}

// One raw connection on the schedules file with the settings file attached:
// in rollback-journal mode SQLite commits the two together (through a
// super-journal), so a reset is whole in both files or in neither.
class ResetConnection {
public:
    ResetConnection(const std::string& data_dir, const Logger& logger, std::chrono::milliseconds busy_timeout) {
        const std::string tasks = task_store_path(data_dir), settings = settings_store_path(data_dir);
        // The store's own opening line, for each of the two files.
        for (std::string path : {tasks, settings}) {
            // Stepping by two passes both the inserted backslash and the original one; a step of
            // one would find the original again and never end. C:\a becomes C:\\a.
            for (std::size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) path.insert(at, 1, '\\');
            TLOG_INFO(logger, "opening Sqlite table 'unnamed' in '{}'", path);
        }
        // SQLite usually hands back a connection even when opening fails. That is why the result
        // is checked inside the try block, where the handle gets closed, and why fail can still
        // ask it for the message.
        const int rc = open_sqlite(tasks, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        try {
            if (rc != SQLITE_OK) fail(Step::open, Files::tasks, rc);
            attach(settings, busy_timeout);
        } catch (...) {
            // No destructor runs for a constructor that throws.
            sqlite3_close_v2(db_);
            throw;
        }
    }
    // Closing also rolls back a transaction left open, which covers exceptions that reset_stores
    // does not catch.
    ~ResetConnection() { sqlite3_close_v2(db_); }
    ResetConnection(const ResetConnection&) = delete;
    ResetConnection& operator=(const ResetConnection&) = delete;

    // Runs before BEGIN IMMEDIATE, since SQLite does not change the journal mode or synchronous
    // level inside a transaction. The time-out comes first so that the statements after it wait
    // for a locked file too.
    void attach(const std::string& settings, std::chrono::milliseconds busy_timeout) {
        sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout.count()));
        run("PRAGMA journal_mode=DELETE", Step::open, Files::tasks);
        run("PRAGMA synchronous=EXTRA", Step::open, Files::tasks);
        sqlite3_stmt* attach = nullptr;
        // The path is bound as a parameter, so a quote in a folder name needs no escaping.
        sqlite3_prepare_v2(db_, "ATTACH DATABASE ?1 AS s", -1, &attach, nullptr);
        sqlite3_bind_text(attach, 1, settings.c_str(), -1, SQLITE_TRANSIENT);
        const int attached = sqlite3_step(attach);
        // Finalized before the check, because fail throws and the statement would otherwise stay
        // open.
        sqlite3_finalize(attach);
        if (attached != SQLITE_DONE) fail(Step::open, Files::settings, attached);
        // Both settings belong to a single database, so the attached file needs its own pair. In
        // WAL mode the commit would be atomic for each file separately, not for the two together.
        run("PRAGMA s.journal_mode=DELETE", Step::open, Files::settings);
        run("PRAGMA s.synchronous=EXTRA", Step::open, Files::settings);
        // Either file may have just been created empty, and the DELETE statements of the reset
        // would fail without a table.
        run(R"(CREATE TABLE IF NOT EXISTS main."unnamed" (key TEXT PRIMARY KEY, value BLOB))", Step::write,
            Files::tasks);
        run(R"(CREATE TABLE IF NOT EXISTS s."unnamed" (key TEXT PRIMARY KEY, value BLOB))", Step::write,
            Files::settings);
    }

    // files: the file the statement writes; none when it takes both (which
    // one stood in the way is found out afterwards).
    void run(const char* sql, Step step, std::optional<Files> files) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(step, files, rc);
    }
    // Runs inside the transaction of reset_stores, so a row written here lasts only if the final
    // COMMIT succeeds. Explicit lengths let the encoded bytes contain zeros.
    void put_setting(const std::string& key, const std::string& bytes) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, R"(REPLACE INTO s."unnamed" (key, value) VALUES (?1, ?2))", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) fail(Step::write, Files::settings, rc);
    }
    // Which file stands in the way, when the failure does not say: the one
    // that another connection holds.
    Files blocked_files(const std::string& data_dir) const {
        // Call this only after roll_back, or the connection's own locks would make the first probe
        // fail and blame the schedules file. The probes set no busy time-out, so a held file
        // answers at once. If only the settings file is held, the first probe succeeds and the
        // second names it; if neither is held any more, the answer is both.
        for (const auto& [path, name] : {std::pair{task_store_path(data_dir), Files::tasks},
                                         std::pair{settings_store_path(data_dir), Files::settings}}) {
            sqlite3* probe = nullptr;
            bool free = open_sqlite(path, &probe, SQLITE_OPEN_READWRITE) == SQLITE_OK &&
                        sqlite3_exec(probe, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            // Closing ends the probe's exclusive transaction, so it does not block anyone
            // afterwards.
            sqlite3_close_v2(probe);
            if (!free) return name;
        }
        return Files::both;
    }
    void roll_back() {
        // Autocommit is on when BEGIN failed or when SQLite has already rolled back by itself, as
        // it may after a full disk; a ROLLBACK would then be an error.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    [[noreturn]] void fail(Step step, std::optional<Files> files, int rc) {
        // Copied into a string at once, because later calls on the connection, such as ROLLBACK,
        // replace SQLite's message.
        const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        if (!files) throw UnplacedFailure{step, store_failure_of_code(rc), detail};
        throw ResetError(step, *files, store_failure_of_code(rc), detail);
    }
    sqlite3* db_ = nullptr;
};

}  // namespace

ResetError::ResetError(Step step, Files files, StoreFailure kind, const std::string& detail)
    : std::runtime_error(reset_error_text(step, files, detail)),
      step_(step),
      files_(files),
      kind_(kind),
      detail_(detail) {}

void reset_stores(const std::string& data_dir, const Logger& logger, std::chrono::milliseconds busy_timeout) {
    ResetConnection c(data_dir, logger, busy_timeout);
    const auto fail = [&](const ResetError& e) {
        TLOG_ERROR(logger, "restore defaults failed: {}", e.what());
        throw e;
    };
    try {
        // Both write locks first: a file that cannot be written is found out
        // before anything changes.
        c.run("BEGIN IMMEDIATE", Step::write, std::nullopt);
        c.run(R"(DELETE FROM main."unnamed")", Step::write, Files::tasks);
        c.run(R"(DELETE FROM s."unnamed")", Step::write, Files::settings);
        // The table was just emptied, so rowids start again at 1 and the store order equals the
        // order of the defaults.
        for (const auto& [k, item] : default_settings()) c.put_setting(k, encode_value(Value{item}));
        // COMMIT can still fail, for instance while another connection is reading, and its result
        // does not say which file was the cause.
        c.run("COMMIT", Step::write, std::nullopt);
    } catch (const ResetError& e) {
        c.roll_back();
        fail(e);
    } catch (const UnplacedFailure& u) {
        // The rollback has to precede blocked_files, which tries to lock both files from new
        // connections.
        c.roll_back();
        fail(ResetError(u.step, c.blocked_files(data_dir), u.kind, u.detail));
    }
}

namespace {

void render_item(std::string& out, const Item& item) {
    if (const auto* i = std::get_if<std::int64_t>(&item)) {
        out += std::to_string(*i);
    } else if (const auto* s = std::get_if<std::string>(&item)) {
        out += quoted_for_log(*s);
    } else {
        // The last branch relies on Item having just these three alternatives; std::get would
        // throw on a fourth.
        const Quad& q = std::get<Quad>(item);
        out += "(" + std::to_string(q[0]) + ", " + std::to_string(q[1]) + ", " + std::to_string(q[2]) + ", " +
               std::to_string(q[3]) + ")";
    }
}

}  // namespace

std::string settings_record(KeyValueStore& settings) {
    std::string out = "[";
    bool first = true;
    for (const StoredEntry& entry : settings.items()) {
        if (!first) out += ", ";
        first = false;
        out += "('" + entry.key + "', ";
        try {
            // Decoding finishes before the bracket is added, so a broken value leaves no
            // half-written list, only ('mode', <unreadable>).
            const Value value = entry.value();
            out += "[";
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i) out += ", ";
                render_item(out, value[i]);
            }
            out += "]";
        } catch (const DecodeError&) {
            // The record is informational; one broken value must not stop it.
            out += "<unreadable>";
        }
        out += ")";
    }
    return out + "]";
}
