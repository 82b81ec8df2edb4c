#include "store/sqlite_open.h"

#include <sqlite3.h>

#include <mutex>

int open_sqlite(const std::string& path, sqlite3** db, int flags) {
    // Each connection would otherwise start with room for twenty pages
    // (about 90 KB, written at once) where a store of a few dozen rows needs
    // three or four, which SQLite then takes one at a time as it reads them.
    // SQLite takes this only before its first use.
    static std::once_flag small_page_cache;
    std::call_once(small_page_cache, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
    return sqlite3_open_v2(path.c_str(), db, flags, nullptr);
}
