#pragma once
// The fifteen settings: keys, defaults, typed reads and writes of their
// one-element lists, the first-run rule, the restore of defaults and the
// start-up record of all settings.

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/log_fwd.h"
#include "store/key_value_store.h"
#include "store/task_record.h"

// Key names, in the order the defaults are written.
namespace key {
inline constexpr const char* tile_theme_name = "tile_theme_name";
inline constexpr const char* tile_geometry = "tile_geometry";
inline constexpr const char* tile_top = "tile_top";
inline constexpr const char* tile_auto_margin = "tile_auto_margin";
inline constexpr const char* tile_auto_margin_length = "tile_auto_margin_length";
inline constexpr const char* tile_transparent = "tile_transparent";
inline constexpr const char* theme_name = "theme_name";
inline constexpr const char* mode = "mode";
inline constexpr const char* reopen_to_backend = "reopen_to_backend";
inline constexpr const char* auto_run = "auto_run";
inline constexpr const char* task_geometry = "task_geometry";
inline constexpr const char* task_radius = "task_radius";
inline constexpr const char* time_scale = "time_scale";
inline constexpr const char* title_scale = "title_scale";
inline constexpr const char* count_scale = "count_scale";
}  // namespace key

inline constexpr const char* kTaskStoreFile = "my_db.sqlite";
inline constexpr const char* kSettingsStoreFile = "my_setting.sqlite";

// (key, default item) in the order reset writes them.
const std::vector<std::pair<std::string, Item>>& default_settings();
const Item& default_setting(const std::string& key);

// Writes the fifteen defaults one at a time, in order.
void write_defaults(KeyValueStore& settings);

// Element 0 of the stored list. A key that is missing (a damaged or
// hand-edited file) reads as its default, which is written back with a log line;
// a stored value of the wrong shape reads as the default too (not written).
Item read_setting(KeyValueStore& settings, const std::string& key, const Logger& logger);
std::int64_t read_int(KeyValueStore& settings, const std::string& key, const Logger& logger);
std::string read_text(KeyValueStore& settings, const std::string& key, const Logger& logger);
Quad read_quad(KeyValueStore& settings, const std::string& key, const Logger& logger);

// Writes the one-element list holding item.
void write_setting(KeyValueStore& settings, const std::string& key, const Item& item);

// "<dir>/my_db.sqlite" and "<dir>/my_setting.sqlite".
std::string task_store_path(const std::string& data_dir);
std::string settings_store_path(const std::string& data_dir);

// If "<dir>/my_setting.sqlite" does not exist: logs "第一次运行" and writes the
// defaults through a short-lived handle. Returns whether it was a first run.
bool first_run_if_needed(const std::string& data_dir, const Logger& logger);

// A restore of defaults that failed; nothing was changed. It says which step
// failed on which file, and why; what() is for the log.
class ResetError : public std::runtime_error {
public:
    enum class Step { open, write };
    enum class Files { tasks, settings, both };
    ResetError(Step step, Files files, StoreFailure kind, const std::string& detail);
    Step step() const { return step_; }
    Files files() const { return files_; }
    StoreFailure kind() const { return kind_; }
    // SQLite's words.
    const std::string& detail() const { return detail_; }

private:
    Step step_;
    Files files_;
    StoreFailure kind_;
    std::string detail_;
};

// Restore defaults: empties both stores and writes the defaults, in one
// transaction over both files (one connection, the settings file attached), so
// that a failure, a kill or a power cut leaves both as they were or both
// reset. Throws ResetError, which names the file that could not be written.
void reset_stores(const std::string& data_dir, const Logger& logger,
                  std::chrono::milliseconds busy_timeout = KeyValueStore::kBusyTimeout);

// "[('tile_theme_name', ['Acrylic']), ('tile_geometry', [(300, 84, 20, 20)]), ...]"
std::string settings_record(KeyValueStore& settings);
