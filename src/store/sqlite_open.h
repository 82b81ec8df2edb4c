#pragma once
// Every connection of the program is opened here, so that SQLite is set up
// for small stores before its first use, whichever opens first.

#include <string>

struct sqlite3;

// sqlite3_open_v2 with the program's memory setting in force: no page-cache
// slab per connection.
int open_sqlite(const std::string& path, sqlite3** db, int flags);
