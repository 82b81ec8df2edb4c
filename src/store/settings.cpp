/*
 * Turns a fixed table of default settings into typed reads and writes over a KeyValueStore. The
 * table fixes the order in which defaults are written, supplies the fallback when a stored value
 * is missing or unusable, and defines the type each setting must have. Typed reads go through
 * read_setting, which compares what is stored with that table. First run and reset both fill the
 * store through write_defaults, but reset does so inside transactions on two separate files, so
 * its order of locks, writes and commits matters.
 */
#include "store/settings.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/log_macros.h"
#include "common/utf8_path.h"

const std::vector<std::pair<std::string, Item>>& default_settings() {
    // Built once, on the first call, so references into it stay valid until the program ends. The
    // alternative an Item holds here is the type read_setting demands, so changing 1 to a string
    // makes integers already stored under that key read as the default.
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

// Linear search that returns a reference into the static table, not a copy. An unknown name throws
// instead of yielding a made-up default.
const Item& default_setting(const std::string& name) {
    for (const auto& [k, item] : default_settings())
        if (k == name) return item;
    throw std::out_of_range("'" + name + "' is not a setting");
}

void write_defaults(KeyValueStore& settings) {
    // Outside a transaction each write commits by itself, so an interrupted run can leave only the
    // first few keys; read_setting later fills in the others one by one.
    for (const auto& [k, item] : default_settings()) write_setting(settings, k, item);
}

void write_setting(KeyValueStore& settings, const std::string& name, const Item& item) {
    settings.set(name, Value{item});
}

Item read_setting(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    // Looked up before the store is touched and outside the try, so an unknown name reaches the
    // caller as std::out_of_range and writes nothing.
    const Item& fallback = default_setting(name);
    Value value;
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
    // The size test must come first, because front() on an empty list is undefined. For example, a
    // stored list [1] under "mode" holds an integer where the default holds text, so the indexes
    // differ and the default is returned.
    if (value.size() != 1 || value.front().index() != fallback.index()) {
        TLOG_ERROR(logger, "setting '{}' has an unexpected shape; using its default", name);
        return fallback;
    }
    return value.front();
}

std::int64_t read_int(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    // The get cannot fail because of stored data, since read_setting returns only the alternative
    // its default has. It throws std::bad_variant_access when the caller asks for the wrong type,
    // such as read_int on "mode". The two readers below work the same way.
    return std::get<std::int64_t>(read_setting(settings, name, logger));
}

std::string read_text(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    return std::get<std::string>(read_setting(settings, name, logger));
}

Quad read_quad(KeyValueStore& settings, const std::string& name, const Logger& logger) {
    return std::get<Quad>(read_setting(settings, name, logger));
}

std::string task_store_path(const std::string& exe_dir) { return exe_dir + "/" + kTaskStoreFile; }

std::string settings_store_path(const std::string& exe_dir) { return exe_dir + "/" + kSettingsStoreFile; }

bool first_run_if_needed(const std::string& exe_dir, const Logger& logger) {
    std::error_code ec;
    // The error_code overload reports trouble through the status type instead of throwing.
    const auto status = std::filesystem::status(path_from_utf8(settings_store_path(exe_dir)), ec);
    // Only a file that is known to be absent makes a first run; any other
    // trouble is left to the open that follows, which reports it.
    if (status.type() != std::filesystem::file_type::not_found) return false;
    TLOG_INFO(logger, "第一次运行");
    // Opening creates the file, so the next call finds it and returns false.
    KeyValueStore settings(settings_store_path(exe_dir), logger);
    write_defaults(settings);
    return true;
}

namespace {

// Ends an open transaction after a failure; a failing rollback is logged and
// changes nothing of what the user is told (SQLite drops an uncommitted
// transaction when the handle closes anyway).
void roll_back(KeyValueStore& store, const Logger& logger) {
    // Nothing derived from std::exception leaves here, so a caller can go on to roll back the
    // other store and then throw its own error.
    try {
        store.rollback();
    } catch (const std::exception& e) {
        TLOG_ERROR(logger, "reset: rollback of '{}' failed: {}", store.path(), e.what());
    }
}

}  // namespace

void reset_stores(const std::string& exe_dir, const Logger& logger, std::chrono::milliseconds busy_timeout) {
    const auto nothing_changed = [](const char* what, const std::exception& e) {
        return ResetError(std::string("未做任何更改：") + what + "（" + store_failure_reason(e) + "）");
    };
    // Optionals let each store open in its own try block, with its own message, yet live until the
    // function ends.
    std::optional<KeyValueStore> tasks, settings;
    try {
        tasks.emplace(task_store_path(exe_dir), logger, busy_timeout);
    } catch (const std::exception& e) {
        throw nothing_changed("无法打开日程文件 my_db.sqlite", e);
    }
    try {
        settings.emplace(settings_store_path(exe_dir), logger, busy_timeout);
    } catch (const std::exception& e) {
        throw nothing_changed("无法打开设置文件 my_setting.sqlite", e);
    }
    // Both write locks first: a store that cannot be written is found out
    // before either changes.
    try {
        tasks->begin_immediate();
    } catch (const std::exception& e) {
        throw nothing_changed("日程文件 my_db.sqlite 无法写入", e);
    }
    try {
        // Each lock may wait up to busy_timeout, so the two waits can add up. If this one fails,
        // the lock already held on the tasks is given back.
        settings->begin_immediate();
    } catch (const std::exception& e) {
        roll_back(*tasks, logger);
        throw nothing_changed("设置文件 my_setting.sqlite 无法写入", e);
    }
    try {
        // These changes stay uncommitted in both files until the commits below, so a failure at
        // any of the three steps can still be undone in both.
        tasks->clear();
        settings->clear();
        write_defaults(*settings);
    } catch (const std::exception& e) {
        roll_back(*settings, logger);
        roll_back(*tasks, logger);
        throw nothing_changed("写入失败", e);
    }
    // The settings go first: should the second commit fail, the schedules are
    // still there, which is the harmless half.
    try {
        settings->commit();
    } catch (const std::exception& e) {
        roll_back(*settings, logger);
        roll_back(*tasks, logger);
        throw nothing_changed("设置文件 my_setting.sqlite 无法写入", e);
    }
    // The two files have no common transaction. From here the settings are already committed and
    // cannot be rolled back, which is why this failure has its own message instead of
    // nothing_changed.
    try {
        tasks->commit();
    } catch (const std::exception& e) {
        roll_back(*tasks, logger);
        throw ResetError(std::string("设置已恢复默认，但日程未删除：日程文件 my_db.sqlite 无法写入（") +
                         store_failure_reason(e) + "）。软件没有关闭。");
    }
}

namespace {

// Appends to out. The last branch assumes a Quad, so a further alternative in Item would make
// std::get throw here until it gets its own branch.
void render_item(std::string& out, const Item& item) {
    if (const auto* i = std::get_if<std::int64_t>(&item)) {
        out += std::to_string(*i);
    } else if (const auto* s = std::get_if<std::string>(&item)) {
        out += quoted_for_log(*s);
    } else {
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
            // Decoding comes before the opening bracket is added, so a value that fails to decode
            // gives ('mode', <unreadable>) with no stray bracket.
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
