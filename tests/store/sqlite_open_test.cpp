// SQLite takes its memory settings only before its first use: whichever part
// of the program opens a file first (at a start, the quick check of the
// stores), every connection must be opened without a page-cache slab. Its own
// process (ctest runs each test alone), so nothing has used SQLite before.

#include "store/sqlite_open.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "store/backups.h"
#include "support/temp_dir.h"

TEST(SqliteOpen, NoPageCacheSlabWhicheverPartOpensFirst) {
    TempDir dir;
    for (const char* name : {"my_db.sqlite", "my_setting.sqlite"}) std::ofstream(dir.file(name)).flush();
    // The start's first use of SQLite.
    EXPECT_TRUE(damaged_stores(dir.str()).empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(open_sqlite(dir.file("my_db.sqlite"), &db, SQLITE_OPEN_READWRITE), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (key TEXT PRIMARY KEY, value BLOB); INSERT INTO t VALUES ('a', 'b')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close_v2(db);

    const auto in_use = [] {
        sqlite3_int64 now = 0, highest = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &highest, 0);
        return now;
    };
    const sqlite3_int64 before = in_use();
    ASSERT_EQ(open_sqlite(dir.file("my_db.sqlite"), &db, SQLITE_OPEN_READWRITE), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "SELECT * FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
    // The connection, its schema, one statement and the two pages read: about
    // 25 KB. With the slab, twenty pages' room besides: about 100 KB.
    EXPECT_LT(in_use() - before, 50 * 1024);
    sqlite3_close_v2(db);
}
