// What the stores cost the GUI thread, against its budgets: no store call holds
// it longer than 1 ms, and with 10,000 schedules no stretch of the start is
// longer than 16 ms. Prints, side by side in one run:
//  - a write from the GUI thread (a held store queues it) against the same
//    write waited for (what the GUI paid when writes blocked), also while
//    another program holds the file;
//  - the longest stretch of the GUI thread between two turns of its event
//    loop from the main window's construction until the tile shows its cards,
//    at 10, 1,000 and 10,000 schedules.
// Run: store_gui_bench (offscreen unless QT_QPA_PLATFORM says otherwise).

#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "bench_support.h"
#include "common/gui_call.h"
#include "common/log.h"
#include "common/program_dir.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kCallBudgetMs = 1.0;
constexpr double kStretchBudgetMs = 16.0;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double median = 0, worst = 0;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// The cost on the calling thread of n writes of one setting.
Spread write_cost(KeyValueStore& store, int n, bool wait) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        const auto start = Clock::now();
        if (wait)
            store.write_now({Change::put(key::title_scale, Value{std::int64_t{1 + i % 20}})});
        else
            store.write({Change::put(key::title_scale, Value{std::int64_t{1 + i % 20}})});
        times.push_back(ms(Clock::now() - start));
    }
    store.flush(std::chrono::seconds(60));
    return spread(times);
}

void print_row(const char* what, Spread s, double budget) {
    std::printf("  %-48s median %9.1f us  worst %9.1f us  worst/budget %6.3f\n", what, s.median * 1000, s.worst * 1000,
                s.worst / budget);
}

void bench_writes(const Logger& logger) {
    Scratch scratch;
    const std::string path = settings_store_path(scratch.dir());
    KeyValueStore held(path, logger, std::chrono::milliseconds(200));
    write_defaults(held);
    held.hold_rows();
    std::printf("A write of a setting on the GUI thread (budget %.1f ms a call):\n", kCallBudgetMs);
    const Spread waited = write_cost(held, 200, true);
    print_row("waited for (synchronous=EXTRA, the reference)", waited, kCallBudgetMs);
    const Spread queued = write_cost(held, 200, false);
    print_row("queued (what the GUI pays now)", queued, kCallBudgetMs);
    std::printf("  ratio queued/waited (median): %.3f\n", queued.median / waited.median);
    {
        // Another program holds the file: each write waits out the busy
        // time-out on the store's worker, none on the caller.
        sqlite3* other = nullptr;
        sqlite3_open(path.c_str(), &other);
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            const auto start = Clock::now();
            held.write({Change::put(key::title_scale, Value{std::int64_t{i + 1}})}, [](std::exception_ptr) {});
            times.push_back(ms(Clock::now() - start));
        }
        print_row("queued while another program holds the file", spread(times), kCallBudgetMs);
        sqlite3_close(other);
        held.flush(std::chrono::seconds(60));
    }
}

void store_schedules(const std::string& dir, int n, const Logger& logger) {
    KeyValueStore settings(settings_store_path(dir), logger);
    write_defaults(settings);
    KeyValueStore tasks(task_store_path(dir), logger);
    std::vector<Change> changes;
    for (int i = 0; i < n; ++i) {
        const TaskRecord r{"日程 " + std::to_string(i),
                           "2030-" + std::to_string(1 + i % 12) + "-7",
                           "0",
                           kCardColor,
                           "ab1cd",
                           kTextColor};
        changes.push_back(Change::put(r.name, r.to_value()));
    }
    tasks.write_now(changes);
}

// The longest time the GUI thread went without a turn of its event loop, from
// the main window's construction until the tile shows its cards.
void bench_start(int n, const Logger& logger) {
    Scratch scratch;
    store_schedules(scratch.dir(), n, logger);
    set_program_dir(scratch.dir());
    gui_call_reset();
    double longest = 0;
    QElapsedTimer since;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed() / 1e6);
        since.restart();
    });
    const auto start = Clock::now();
    since.start();
    ticker.start();
    WindowOptions options;
    options.title = "Tessly";
    options.width = 499;
    options.height = 466;
    // The construction is itself a stretch of the start.
    QElapsedTimer built;
    built.start();
    auto window = std::make_unique<MainWindow>("1.2", "", logger, scratch.dir(), options, false);
    longest = std::max(longest, built.nsecsElapsed() / 1e6);
    since.restart();
    const auto give_up = Clock::now() + std::chrono::seconds(120);
    while (!(window->tile() && !window->tile()->canvas->items().empty()) && Clock::now() < give_up)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    const bool shown = window->tile() && !window->tile()->canvas->items().empty();
    std::printf("  %6d schedules: longest stretch %8.2f ms  longest/budget %6.2f  (cards shown after %.0f ms%s)\n", n,
                longest, longest / kStretchBudgetMs, ms(Clock::now() - start), shown ? "" : ", NEVER SHOWN");
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Scratch logs;
    const Logger logger = make_file_logger(logs.dir() + "/bench.log");
    bench_writes(logger);
    std::printf("The start on the GUI thread (budget: no stretch over %.0f ms):\n", kStretchBudgetMs);
    for (int n : {10, 1000, 10000}) bench_start(n, logger);
    return 0;
}
