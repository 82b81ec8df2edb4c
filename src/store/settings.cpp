#include "store/settings.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/log_macros.h"
#include "common/utf8_path.h"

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

const Item& default_setting(const std::string& name) {
    for (const auto& [k, item] : default_settings())
        if (k == name) return item;
    throw std::out_of_range("'" + name + "' is not a setting");
}

void write_defaults(KeyValueStore& settings) {
    for (const auto& [k, item] : default_settings()) write_setting(settings, k, item);
}

void write_setting(KeyValueStore& settings, const std::string& name, const Item& item) {
    settings.set(name, Value{item});
}

Item read_setting(KeyValueStore& settings, const std::string& name, const Logger& logger) {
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
    if (value.size() != 1 || value.front().index() != fallback.index()) {
        TLOG_ERROR(logger, "setting '{}' has an unexpected shape; using its default", name);
        return fallback;
    }
    return value.front();
}

std::int64_t read_int(KeyValueStore& settings, const std::string& name, const Logger& logger) {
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
    const auto status = std::filesystem::status(path_from_utf8(settings_store_path(exe_dir)), ec);
    // Only a file that is known to be absent makes a first run; any other
    // trouble is left to the open that follows, which reports it.
    if (status.type() != std::filesystem::file_type::not_found) return false;
    TLOG_INFO(logger, "第一次运行");
    KeyValueStore settings(settings_store_path(exe_dir), logger);
    write_defaults(settings);
    return true;
}

void reset_stores(const std::string& exe_dir, const Logger& logger) {
    KeyValueStore tasks(task_store_path(exe_dir), logger);
    KeyValueStore settings(settings_store_path(exe_dir), logger);
    tasks.clear();
    settings.clear();
    write_defaults(settings);
}

namespace {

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
