// "全部日程" with 10,000 schedules: one keystroke in the search field (the
// filter, the chosen row kept, the table laid out and painted) against the
// bare scan of the 10,000 names for the same text, and the worst keystroke
// against the budget of 50 ms. Also the reading of every schedule after a
// redraw of the tile, against the tile's own listing of the records.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/log.h"
#include "common/program_dir.h"
#include "dialogs/all_tasks_model.h"
#include "dialogs/all_tasks_window.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_record.h"
#include "store/value_codec.h"
#include "tile/card_layout.h"
#include "tile/tasks.h"
#include "tile/tile.h"

namespace {

constexpr int kSchedules = 10'000;

struct Board {
    std::filesystem::path dir;
    Logger logger = make_file_logger("");
    std::unique_ptr<KeyValueStore> db, settings;
    std::unique_ptr<Tile> tile;
    AllTasksWindow* window = nullptr;
    QStringList names;

    Board() {
        dir = std::filesystem::temp_directory_path() / ("tessly-all-tasks-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        set_program_dir(dir.string());
        const std::string db_path = (dir / "my_db.sqlite").string();
        db = std::make_unique<KeyValueStore>(db_path, logger);
        settings = std::make_unique<KeyValueStore>((dir / "my_setting.sqlite").string(), logger);
        write_defaults(*settings);
        // In one transaction of a connection of its own: 10,000 committed
        // writes would take the store half a minute.
        sqlite3* raw = nullptr;
        sqlite3_open(db_path.c_str(), &raw);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(raw, R"(REPLACE INTO "unnamed" (key, value) VALUES (?, ?))", -1, &put, nullptr);
        const LocalTime now = make_local_time(2024, 3, 10, 10);
        for (int i = 0; i < kSchedules; ++i) {
            const Date date{2024 + i / 300, 1 + (i * 7) % 12, 1 + (i * 13) % 28};
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
            const TaskRecord r = make_record("日程 " + std::to_string(i) + " 复习", text, date, now);
            const std::string bytes = encode_value(r.to_value());
            sqlite3_bind_text(put, 1, r.name.c_str(), static_cast<int>(r.name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(put, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_step(put);
            sqlite3_reset(put);
            names << QString::fromStdString(r.name);
        }
        sqlite3_finalize(put);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);

        tile = std::make_unique<Tile>("#000000", dir.string(), db.get(), settings.get(), logger,
                                      tile_window_options(*settings, logger), [now] { return now; });
        tile->tasks->refresh_tasks();
        WindowOptions o;
        o.title = QStringLiteral("全部日程");
        o.width = 560;
        o.height = 460;
        window = new AllTasksWindow(tile.get(), o);
        QApplication::processEvents();
    }
    ~Board() {
        delete window;
        tile.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Board& board() {
    static Board* b = new Board;
    return *b;
}

// What a user types, a character at a time, and takes back.
const QStringList& keystrokes() {
    static const QStringList all = [] {
        QStringList out;
        const QString word = QStringLiteral("日程 12");
        for (int i = 1; i <= word.size(); ++i) out << word.left(i);
        for (int i = word.size() - 1; i >= 0; --i) out << word.left(i);
        return out;
    }();
    return all;
}

double worst_keystroke_ms = 0;

void BM_Keystroke(benchmark::State& state) {
    Board& b = board();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.window->search->setText(keystrokes()[static_cast<int>(next++ % keystrokes().size())]);
        // The layout and the paint the event loop does next.
        QApplication::processEvents();
        b.window->table->viewport()->repaint();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worst_keystroke_ms = std::max(worst_keystroke_ms, ms);
    }
}

// The least a filter can do: look for the text in every name.
void BM_ScanNames(benchmark::State& state) {
    Board& b = board();
    std::size_t next = 0;
    for (auto _ : state) {
        const QString text = keystrokes()[static_cast<int>(next++ % keystrokes().size())];
        int found = 0;
        for (const QString& name : b.names) found += name.contains(text, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
}

// After a redraw of the tile: every schedule read again, in the tile's order.
void BM_Reload(benchmark::State& state) {
    Board& b = board();
    for (auto _ : state) b.window->reload();
}

// The tile's own listing of them, which every redraw does.
void BM_OrderedRecords(benchmark::State& state) {
    Board& b = board();
    for (auto _ : state) benchmark::DoNotOptimize(b.tile->tasks->ordered_records());
}

BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderedRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    CollectTimes report;
    benchmark::RunSpecifiedBenchmarks(&report);

    const double key = report.times["BM_Keystroke"], scan = report.times["BM_ScanNames"];
    const double reload = report.times["BM_Reload"], listing = report.times["BM_OrderedRecords"];
    std::printf("\n%d schedules\n", kSchedules);
    if (key > 0 && scan > 0)
        std::printf("  a keystroke %.2f ms, the bare scan of the names %.2f ms: ratio %.2f\n", key, scan, key / scan);
    std::printf("  the worst keystroke %.2f ms against the budget of 50 ms: ratio %.2f (<= 1 meets it)\n",
                worst_keystroke_ms, worst_keystroke_ms / 50);
    if (reload > 0 && listing > 0)
        std::printf("  reading them again after a redraw %.2f ms, the tile's listing %.2f ms: ratio %.2f\n", reload,
                    listing, reload / listing);
    benchmark::Shutdown();
    std::fflush(nullptr);
    _exit(0);
}
