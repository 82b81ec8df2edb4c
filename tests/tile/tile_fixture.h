#pragma once
// A program directory with both stores (defaults written), a logger writing to
// a file the test reads back, a clock the test sets, and the tile on them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTest>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/program_dir.h"
#include "common/relay_queue.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_record.h"
#include "support/temp_dir.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

struct FakeClock {
    LocalTime t;
    NowFn fn() {
        return [this] { return t; };
    }
};

// Holds a store file locked from a connection of its own, as another process
// would, until it goes out of scope.
class StoreLock {
public:
    explicit StoreLock(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~StoreLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

class TileFixture : public ::testing::Test {
protected:
    TempDir dir;
    Logger logger = make_file_logger(dir.file("test.log"));
    std::unique_ptr<KeyValueStore> db;
    std::unique_ptr<KeyValueStore> settings;
    FakeClock clock{make_local_time(2024, 3, 10, 10)};

    void SetUp() override {
        set_program_dir(dir.str());
        // A file locked by a test fails a call within a tenth of a second.
        const std::chrono::milliseconds busy{100};
        db = std::make_unique<KeyValueStore>(dir.file("my_db.sqlite"), logger, busy);
        settings = std::make_unique<KeyValueStore>(dir.file("my_setting.sqlite"), logger, busy);
        write_defaults(*settings);
    }

    // The options the main window passes, from the stored settings.
    WindowOptions tile_options() { return tile_window_options(*settings, logger); }

    std::unique_ptr<Tile> make_tile() { return make_tile(tile_options()); }
    std::unique_ptr<Tile> make_tile(const WindowOptions& o) {
        return std::make_unique<Tile>("#000000", dir.str(), db.get(), settings.get(), logger, o, clock.fn());
    }

    // The tile's first relay run, once its initialisation thread has posted
    // show_all_tasks: the cards are drawn as at start.
    static void first_drawing(Tile& tile) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.queue->empty(); }, 5000));
        tile.run_relay_now();
    }

    void store(const std::string& name, const std::string& date, const std::string& tag,
               const std::string& count = "0") {
        db->set(name, TaskRecord{name, date, count, kCardColor, tag, kTextColor}.to_value());
    }

    std::string log_text() {
        flush_log(logger);
        return read_file(dir.file("test.log"));
    }

    // The texts on the canvas, in drawing order.
    static std::vector<std::string> texts(const Tile& tile) {
        std::vector<std::string> out;
        for (const CanvasItem& item : tile.canvas->items())
            if (item.kind == CanvasItem::Kind::Text) out.push_back(item.text.toStdString());
        return out;
    }

    // Name texts only (every card draws name, date, count after its shape).
    static std::vector<std::string> names(const Tile& tile) {
        std::vector<std::string> out;
        const auto all = texts(tile);
        for (std::size_t i = 0; i < all.size(); i += 3) out.push_back(all[i]);
        return out;
    }
};
