// KeyValueStore against the raw SQLite C API with the same pragmas, side by
// side in one run: set, get and items over 1,000 task records. Prints the
// ratios at the end (budget: set within 1.5x, get within 2x).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/log.h"
#include "store/key_value_store.h"
#include "store/value_codec.h"

namespace {

// Times a key-value store and a bare SQLite connection on the same work, then prints how many
// times slower the store is. Each benchmark opens its own database in its own scratch folder, so
// no data passes between them. The Store and Raw versions of an operation use the same keys and
// records. The reporter gathers times by function name while the benchmarks run, and main pairs
// those names into ratios afterwards, so reading the times must follow the run.
constexpr int kRecords = 1000;

std::string key_of(int i) { return "日程 " + std::to_string(i); }

// The fields are all strings, the number included: record_of(7) holds "日程 7" as its name and "7"
// as its third field. The name equals key_of(i), the key the record is stored under.
Value record_of(int i) {
    return Value{
        key_of(i),           std::string("2030-6-7"), std::to_string(i), std::string("#080808"), std::string("ab1cd"),
        std::string("white")};
}

// The reference: one connection, statements prepared once, the store's pragmas.
class RawStore {
public:
    explicit RawStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=EXTRA");
        exec(R"(CREATE TABLE IF NOT EXISTS "unnamed" (key TEXT PRIMARY KEY, value BLOB))");
        prepare(R"(REPLACE INTO "unnamed" (key, value) VALUES (?1, ?2))", &set_);
        prepare(R"(SELECT value FROM "unnamed" WHERE key = ?1)", &get_);
        // REPLACE deletes the old row and inserts a new one, so a key that is set again moves to
        // the end of this order.
        prepare(R"(SELECT key, value FROM "unnamed" ORDER BY rowid)", &rows_);
    }
    // Statements are finalized before the connection closes; close_v2 would otherwise keep the
    // connection alive until the last of them is gone.
    ~RawStore() {
        sqlite3_finalize(set_);
        sqlite3_finalize(get_);
        sqlite3_finalize(rows_);
        sqlite3_close_v2(db_);
    }

    // No transaction is opened, so each step commits on its own and 1,000 calls mean 1,000 synced
    // commits. SQLITE_STATIC makes SQLite read the caller's strings without copying them, so they
    // must outlive the step. The reset lets the next call bind again.
    void set(const std::string& key, const std::string& bytes) {
        sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(set_, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        if (sqlite3_step(set_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(set_);
    }
    // Returns the stored bytes undecoded, or an empty string when the key has no row. They are
    // copied out before the reset, which invalidates the column pointer.
    std::string get(const std::string& key) {
        sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        std::string out;
        if (sqlite3_step(get_) == SQLITE_ROW)
            out.assign(static_cast<const char*>(sqlite3_column_blob(get_, 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(get_, 0)));
        sqlite3_reset(get_);
        return out;
    }
    std::vector<std::pair<std::string, std::string>> items() {
        std::vector<std::pair<std::string, std::string>> out;
        while (sqlite3_step(rows_) == SQLITE_ROW) {
            // The text and blob pointers last only until the next step, so both columns are copied
            // for every row. Lengths come from column_bytes, which keeps zero bytes inside a blob.
            out.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows_, 0)),
                                         static_cast<std::size_t>(sqlite3_column_bytes(rows_, 0))),
                             std::string(static_cast<const char*>(sqlite3_column_blob(rows_, 1)),
                                         static_cast<std::size_t>(sqlite3_column_bytes(rows_, 1))));
        }
        sqlite3_reset(rows_);
        return out;
    }

private:
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void prepare(const char* sql, sqlite3_stmt** st) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* rows_ = nullptr;
};

void BM_StoreSet(benchmark::State& state) {
    // Declared before the store, so the store is destroyed first and the folder is removed after
    // it.
    Scratch scratch;
    KeyValueStore store(scratch.file("bench.sqlite"), make_file_logger(""));
    std::vector<Value> values;
    for (int i = 0; i < kRecords; ++i) values.push_back(record_of(i));
    // The first pass inserts the 1,000 keys; later passes replace them, so the table stays at
    // 1,000 rows. Building the key is timed here and in the raw loop alike.
    for (auto _ : state)
        for (int i = 0; i < kRecords; ++i) store.set(key_of(i), values[static_cast<std::size_t>(i)]);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RawSet(benchmark::State& state) {
    Scratch scratch;
    RawStore raw(scratch.file("bench.sqlite"));
    std::vector<std::string> blobs;
    // Encoded before the timing starts, so the raw time covers only building the key, binding and
    // the commit.
    for (int i = 0; i < kRecords; ++i) blobs.push_back(encode_value(record_of(i)));
    for (auto _ : state)
        for (int i = 0; i < kRecords; ++i) raw.set(key_of(i), blobs[static_cast<std::size_t>(i)]);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_StoreGet(benchmark::State& state) {
    Scratch scratch;
    KeyValueStore store(scratch.file("bench.sqlite"), make_file_logger(""));
    for (int i = 0; i < kRecords; ++i) store.set(key_of(i), record_of(i));
    // The records are written before this loop, so only reads are timed, and every key is found.
    for (auto _ : state)
        for (int i = 0; i < kRecords; ++i) benchmark::DoNotOptimize(store.get(key_of(i)));
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RawGet(benchmark::State& state) {
    Scratch scratch;
    RawStore raw(scratch.file("bench.sqlite"));
    for (int i = 0; i < kRecords; ++i) raw.set(key_of(i), encode_value(record_of(i)));
    for (auto _ : state)
        for (int i = 0; i < kRecords; ++i) benchmark::DoNotOptimize(raw.get(key_of(i)));
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_StoreItems(benchmark::State& state) {
    Scratch scratch;
    KeyValueStore store(scratch.file("bench.sqlite"), make_file_logger(""));
    for (int i = 0; i < kRecords; ++i) store.set(key_of(i), record_of(i));
    for (auto _ : state) benchmark::DoNotOptimize(store.items());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_RawItems(benchmark::State& state) {
    Scratch scratch;
    RawStore raw(scratch.file("bench.sqlite"));
    for (int i = 0; i < kRecords; ++i) raw.set(key_of(i), encode_value(record_of(i)));
    // One iteration lists the whole table, so the time is per 1,000 rows, not per row.
    for (auto _ : state) benchmark::DoNotOptimize(raw.items());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Both halves of a pair need the same unit, because main divides one time by the other. The names
// must also match the strings in main's table, or that row is silently left out.
BENCHMARK(BM_StoreSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawItems)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's wall time per iteration for the ratios: the median
// when the run is repeated (--benchmark_repetitions), else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // The bare function name, without suffixes such as "_median", so that main's lookups
            // match with or without repetitions.
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[name] = r.GetAdjustedRealTime();
                medians.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !medians.count(name)) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nKeyValueStore / raw SQLite (wall time, same pragmas, %d records):\n", kRecords);
    const struct {
        const char* what;
        const char* store;
        const char* raw;
        // Zero means no budget: the ratio is printed without a verdict.
        double budget;
    } ratios[] = {{"set", "BM_StoreSet", "BM_RawSet", 1.5},
                  {"get", "BM_StoreGet", "BM_RawGet", 2.0},
                  {"items", "BM_StoreItems", "BM_RawItems", 0}};
    for (const auto& r : ratios) {
        const auto s = reporter.times.find(r.store), w = reporter.times.find(r.raw);
        // A benchmark left out by --benchmark_filter has no time, so its pair is skipped; the last
        // test also avoids dividing by zero.
        if (s == reporter.times.end() || w == reporter.times.end() || w->second <= 0) continue;
        // With 12 ms for the store's set and 10 ms for the raw one this is 1.2, within 1.5; 16 ms
        // would give 1.6 and print OVER. The exit code stays 0 either way.
        const double ratio = s->second / w->second;
        if (r.budget > 0)
            std::printf("  %-6s %.2fx (budget %.1fx%s)\n", r.what, ratio, r.budget, ratio <= r.budget ? "" : ", OVER");
        else
            std::printf("  %-6s %.2fx\n", r.what, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
