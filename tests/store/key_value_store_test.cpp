/*
 * Exercises the key-value store against real SQLite files: order of keys, queued and merged
 * writes, several threads and handles, and failures when opening, decoding or writing. Most tests
 * share a fixture with a temporary folder and a logger, change a store through one handle, then
 * compare what it reports with what a later or second handle reads from the same file. Tests of
 * queued writes call flush before they look at the file. The read-only test runs its checks in a
 * child process, which reports through its exit code and a line on stderr.
 */
#include "store/key_value_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "common/log.h"
#include "store/value_codec.h"
#include "support/sqlite_lock.h"
#include "support/temp_dir.h"

namespace {

using Keys = std::vector<std::string>;

Value text(const std::string& s) { return Value{s}; }

// Members are built in the order declared and destroyed in reverse: the folder has to exist before
// the log path and logger are made from it, and it outlives both.
class StoreTest : public ::testing::Test {
protected:
    std::string db_path() const { return dir.file("my_db.sqlite"); }
    std::string log_text() const {
        // Without the flush, records still held by the logger would be absent from the text.
        flush_log(logger);
        return read_file(log_path);
    }

    TempDir dir;
    std::string log_path = dir.file("store.log");
    Logger logger = make_file_logger(log_path);
};

TEST_F(StoreTest, KeepsStoreOrder) {
    struct Step {
        enum { set, remove, clear } what;
        // Ignored for clear, which the tables give an empty key.
        const char* key;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Keys want;
    };
    const Case cases[] = {
        {"rewriting a key moves it to the end",
         {{Step::set, "a"}, {Step::set, "b"}, {Step::set, "c"}, {Step::set, "a"}},
         {"b", "c", "a"}},
        {"removing keeps the others in order",
         {{Step::set, "a"}, {Step::set, "b"}, {Step::set, "c"}, {Step::remove, "c"}, {Step::set, "d"}},
         {"a", "b", "d"}},
        {"rewriting the last key keeps it last", {{Step::set, "a"}, {Step::set, "b"}, {Step::set, "b"}}, {"a", "b"}},
        {"after clear the next key is first",
         {{Step::set, "a"}, {Step::set, "b"}, {Step::clear, ""}, {Step::set, "z"}, {Step::set, "a"}},
         {"z", "a"}},
        {"keys differing in case are different", {{Step::set, "Key"}, {Step::set, "key"}}, {"Key", "key"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new file for each case, since rows left by an earlier case would change the order and
        // the count.
        KeyValueStore store(dir.file("order" + std::to_string(n++) + ".sqlite"), logger);
        for (const Step& s : c.steps) {
            // The value is the key's own text, so the loop below can tell that each value stayed
            // with its key.
            if (s.what == Step::set) store.set(s.key, text(s.key));
            if (s.what == Step::remove) store.remove(s.key);
            if (s.what == Step::clear) store.clear();
        }
        EXPECT_EQ(store.keys(), c.want);
        EXPECT_EQ(store.count(), static_cast<std::int64_t>(c.want.size()));
        std::vector<StoredEntry> items = store.items();
        // Stops the test on a wrong size, because the loop indexes both lists by the same
        // position.
        ASSERT_EQ(items.size(), c.want.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].key, c.want[i]);
            EXPECT_EQ(items[i].value(), text(c.want[i]));
        }
    }
}

// A handle that holds its rows answers from them and queues its writes: the
// same order as the file's, before and after the writes land.
TEST_F(StoreTest, AHandleHoldingItsRowsShowsWhatTheFileWillHold) {
    // Each use leaves its writes queued; the loop compares the held rows with want both before and
    // after they land.
    struct Case {
        const char* what;
        std::function<void(KeyValueStore&)> use;
        Keys want;
    };
    const Case cases[] = {
        {"rewriting a key moves it to the end",
         [](KeyValueStore& s) {
             for (const char* k : {"a", "b", "c", "a"}) s.set(k, text(k));
         },
         {"b", "c", "a"}},
        {"a coalesced write keeps its place among the others",
         [](KeyValueStore& s) {
             s.set_coalesced("a", text("1"));
             s.set("b", text("b"));
             // The key a is written again after b, so it moves behind it: a, then a b, then b a.
             // Merging the two writes of a must not leave it at its first place.
             s.set_coalesced("a", text("2"));
         },
         {"b", "a"}},
        {"one write of several changes",
         [](KeyValueStore& s) {
             s.set("x", text("x"));
             // The changes apply in the order given: x alone, then x y, then y, then y z.
             s.write({Change::put("y", text("y")), Change::erase("x"), Change::put("z", text("z"))});
         },
         {"y", "z"}},
        {"after clear the next key is first",
         [](KeyValueStore& s) {
             s.set("a", text("a"));
             s.clear();
             s.set("z", text("z"));
         },
         {"z"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("held" + std::to_string(n++) + ".sqlite");
        KeyValueStore store(path, logger);
        // Called before the first write, so that the handle answers from its rows from the
        // beginning.
        store.hold_rows();
        c.use(store);
        // Nothing has been flushed yet, so this order must come from the held rows with the queued
        // writes already counted in.
        EXPECT_EQ(store.keys(), c.want) << "as held, at once";
        ASSERT_TRUE(store.flush(std::chrono::seconds(60)));
        // A second handle that holds no rows shows what has really reached the file, independently
        // of the first one's memory.
        KeyValueStore file(path, logger);
        EXPECT_EQ(file.keys(), c.want) << "as the file holds it";
        EXPECT_EQ(store.keys(), c.want);
    }
}

// A drag's writes of one key are merged: about ten a second reach the file,
// always ending with the last value.
TEST_F(StoreTest, CoalescedWritesOfOneKeyLandSeldomAndLast) {
    KeyValueStore store(db_path(), logger);
    store.hold_rows();
    // Atomic because the completion callback may run on another thread than the loop that queues
    // the writes.
    std::atomic<int> written{0};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        store.set_coalesced("title_scale", Value{std::int64_t{i}}, [&written](std::exception_ptr e) {
            if (!e) ++written;
        });
        // Ten pauses of 5 ms spread the 200 writes over at least 50 ms, more like a drag than one
        // burst.
        if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(store.flush(std::chrono::seconds(60)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(written, 1);
    // Allows one landing for each full interval that passed, and two more for the ends. A run of
    // 2.5 intervals gives 2 + 2 = 4. A write that was replaced must not report success, or the
    // count would go towards 200.
    EXPECT_LE(written, 2 + static_cast<int>(seconds * 1000 / KeyValueStore::kCoalesceInterval.count()));
    KeyValueStore file(db_path(), logger);
    // Merging may drop any value but the last: the loop ends at 199.
    EXPECT_EQ(file.get("title_scale"), Value{std::int64_t{199}});
}

TEST_F(StoreTest, ACoalescedSetTakesThePlaceOfAnotherCoalescedSetOnly) {
    KeyValueStore store(db_path(), logger);
    // The worker held busy, so that the writes below wait in the queue.
    std::promise<void> go;
    // A shared_future can be copied, so the queued job keeps its own copy of what it waits for.
    std::shared_future<void> released = go.get_future().share();
    store.run_queued([released] { released.wait(); });
    // One write of two keys. The coalesced set of a that follows must queue behind it, since
    // taking its place would lose b.
    store.write({Change::put("a", text("1")), Change::put("b", text("2"))});
    store.set_coalesced("a", text("3"));
    // Both this set and the one before are coalesced and for the same key, so this one may take
    // the other's place.
    store.set_coalesced("a", text("4"));
    // Has to come before the flush, which would otherwise wait for a worker that is itself waiting
    // for this promise.
    go.set_value();
    ASSERT_TRUE(store.flush(std::chrono::seconds(60)));
    EXPECT_EQ(store.get("a"), text("4"));
    EXPECT_EQ(store.get("b"), text("2")) << "the write of two keys was replaced";
}

TEST(StoreFailureKinds, FromSqlitesCodesOrFromItsWordsKeptAsText) {
    struct Case {
        int code;
        StoreFailure kind;
    };
    // Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, that
    // is 2 * 256 + 5, and 5 is SQLITE_BUSY. Both forms must give the same kind. SQLITE_LOCKED is a
    // code of its own and is not counted as locked.
    const Case codes[] = {
        {SQLITE_BUSY, StoreFailure::locked},
        {SQLITE_BUSY_SNAPSHOT, StoreFailure::locked},
        {SQLITE_READONLY, StoreFailure::read_only},
        {SQLITE_READONLY_DBMOVED, StoreFailure::read_only},
        {SQLITE_FULL, StoreFailure::disk_full},
        {SQLITE_CANTOPEN, StoreFailure::cannot_open},
        {SQLITE_CANTOPEN_ISDIR, StoreFailure::cannot_open},
        {SQLITE_IOERR, StoreFailure::io_error},
        {SQLITE_IOERR_WRITE, StoreFailure::io_error},
        {SQLITE_CORRUPT, StoreFailure::damaged},
        {SQLITE_NOTADB, StoreFailure::damaged},
        {SQLITE_CONSTRAINT, StoreFailure::other},
        {SQLITE_LOCKED, StoreFailure::other},
        {SQLITE_PERM, StoreFailure::other},
    };
    for (const Case& c : codes) {
        SCOPED_TRACE(sqlite3_errstr(c.code));
        EXPECT_EQ(store_failure_of_code(c.code), c.kind);
        // A failure kept as text (a message carried to another thread) is
        // read back to the same kind, with the job's location or without.
        const std::string words = sqlite3_errstr(c.code);
        // The kind must be found from the words in front of the bracketed location, as no code is
        // passed here.
        EXPECT_EQ(StoreError(words + " [KeyValueStore::set('a') on 'x', queued by thread 1]").kind(), c.kind);
        EXPECT_EQ(store_failure_kind(std::runtime_error(words)), c.kind) << "passed on by other code";
    }
    const StoreError located("database is locked [KeyValueStore::set('a') on 'x', queued by thread 1]");
    // The detail ends before the space and bracket that open the location.
    EXPECT_EQ(store_failure_detail(located), "database is locked");
    EXPECT_EQ(store_failure_detail(std::runtime_error("no room [KeyValueStore::x]")), "no room [KeyValueStore::x]")
        << "only a store error carries a location";
    // SQLite's words have to be the whole message; text that merely begins with them stays of kind
    // other.
    EXPECT_EQ(store_failure_kind(std::runtime_error("database is locked, or so")), StoreFailure::other);
}

TEST(QuotedForLog, NoTextCanBreakOrForgeALogLine) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // Line breaks and tabs get their short escapes, other control characters a two-digit hex one.
    // Bytes of UTF-8 text lie above 0x7f and must pass unchanged, so that a name such as 日程 stays
    // readable in the log.
    const Case cases[] = {
        {"plain", "'plain'"},
        {"it's", "'it\\'s'"},
        {"a\\b", "'a\\\\b'"},
        {"a\nb\rc\td", "'a\\nb\\rc\\td'"},
        {std::string("\x01\x1f\x7f", 3), "'\\x01\\x1f\\x7f'"},
        {"日程", "'日程'"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted_for_log(c.text), c.quoted);
}

TEST_F(StoreTest, KeepsEveryShapeAcrossReopening) {
    const Value record{std::string("考试"),    std::string("2022-06-07"), std::string("180"),
                       std::string("#080808"), std::string("ab1cd"),      std::string("white")};
    {
        // The inner block closes this handle, so the checks below read the values from the file
        // and not from its memory.
        KeyValueStore store(db_path(), logger);
        EXPECT_EQ(store.count(), 0);
        store.set("考试", record);
        store.set("tile_geometry", (Value{Quad{300, 84, -20, 20}}));
        store.set("tile_top", Value{std::int64_t{1}});
    }
    KeyValueStore again(db_path(), logger);
    EXPECT_EQ(again.get("考试"), record);
    EXPECT_EQ(again.get("tile_geometry"), (Value{Quad{300, 84, -20, 20}}));
    EXPECT_TRUE(again.contains("tile_top"));
    EXPECT_FALSE(again.contains("TILE_TOP"));
    std::vector<StoredEntry> values = again.values();
    ASSERT_EQ(values.size(), 3u);
    // values() leaves the key of its entries empty; callers that need the key use items().
    EXPECT_EQ(values[0].key, "");
    EXPECT_EQ(values[2].value(), Value{std::int64_t{1}});
}

TEST_F(StoreTest, ListingsAreSnapshots) {
    KeyValueStore store(db_path(), logger);
    for (const char* k : {"a", "b", "c", "d"}) store.set(k, text(k));

    // Each rewrite moves its key to the end; the walk still sees each once
    // and the order comes out as it was.
    Keys visited;
    // The loop walks the list items() returned, which lives until the loop ends, so the rewrites
    // inside cannot disturb it.
    for (const StoredEntry& e : store.items()) {
        visited.push_back(e.key);
        // After a is rewritten the order is b c d a, after b it is c d a b, and after all four it
        // is a b c d again.
        store.set(e.key, text(e.key + "!"));
    }
    EXPECT_EQ(visited, (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(store.keys(), (Keys{"a", "b", "c", "d"}));
    EXPECT_EQ(store.get("c"), text("c!"));

    for (const std::string& k : store.keys()) store.remove(k);
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.keys().empty());
}

TEST_F(StoreTest, MissingKeysFailAndChangeNothing) {
    KeyValueStore store(db_path(), logger);
    store.set("a", text("a"));
    // Caught by hand instead of with EXPECT_THROW, because the key and the message of the
    // exception are checked too.
    try {
        store.get("absent key");
        FAIL() << "get of an absent key returned";
    } catch (const MissingKeyError& e) {
        EXPECT_EQ(e.key(), "absent key");
        EXPECT_NE(std::string(e.what()).find("'absent key'"), std::string::npos) << e.what();
    }
    // Keys are compared by case, so A is missing while a exists, and the failed removal must leave
    // a alone.
    EXPECT_THROW(store.remove("A"), MissingKeyError);
    EXPECT_EQ(store.keys(), (Keys{"a"}));
    store.remove("a");
    EXPECT_THROW(store.remove("a"), MissingKeyError);
}

TEST_F(StoreTest, LogsTheOpeningWithDoubledBackslashes) {
    // A directory name with a backslash in it is legal on Linux; it shows how
    // a Windows path is written.
    const std::string sub = dir.file("C:\\Apps\\Board");
    std::filesystem::create_directory(sub);
    { KeyValueStore store(sub + "/my_db.sqlite", logger); }
    std::string doubled;
    // Doubles each backslash and copies the other characters, so that C:\Apps is looked for as
    // C:\\Apps.
    for (char c : sub) doubled += (c == '\\') ? std::string("\\\\") : std::string(1, c);
    const std::string log = log_text();
    // The record is looked for in two parts, since the source line number between them changes
    // whenever the store's code is edited.
    const std::string line = " - key_value_store.cpp[line:";
    const std::string message = "] - INFO: opening Sqlite table 'unnamed' in '" + doubled + "/my_db.sqlite'\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find(message), std::string::npos) << log;
}

TEST_F(StoreTest, ManyThreadsShareOneHandle) {
    KeyValueStore store(db_path(), logger);
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::string k = std::to_string(t) + "-" + std::to_string(i);
                store.set(k, Value{std::int64_t{i}});
                // No other thread uses this key, so a thread must read back its own write at once,
                // whatever the others are doing.
                EXPECT_EQ(store.get(k), Value{std::int64_t{i}});
                if (i % 2) store.remove(k);
                // The result is not needed: the call mixes full listings into the other threads'
                // writes.
                store.keys();
            }
        });
    }
    for (auto& th : threads) th.join();
    // Each thread writes 50 keys and removes the 25 with odd i, so 4 * 50 / 2 = 100 remain.
    EXPECT_EQ(store.count(), kThreads * kEach / 2);
    // Each thread's own keys stay in the order it wrote them.
    Keys keys = store.keys();
    for (int t = 0; t < kThreads; ++t) {
        int last = -1;
        for (const std::string& k : keys) {
            // rfind with position 0 tests for a prefix: for thread 2 it keeps 2-14 and skips the
            // other threads' keys. The number after the dash, here 14, must then rise along the
            // listing.
            if (k.rfind(std::to_string(t) + "-", 0) != 0) continue;
            const int i = std::stoi(k.substr(k.find('-') + 1));
            EXPECT_GT(i, last);
            last = i;
        }
    }
}

TEST_F(StoreTest, TwoHandlesOnOneFile) {
    KeyValueStore long_lived(db_path(), logger);
    long_lived.set("a", text("1"));
    {
        KeyValueStore short_lived(db_path(), logger);
        EXPECT_EQ(short_lived.get("a"), text("1"));
        short_lived.set("b", text("2"));
    }
    // The older handle must show b, which it did not write, so its listing has to come from the
    // file.
    EXPECT_EQ(long_lived.keys(), (Keys{"a", "b"}));

    // Both writing at once: the busy timeout lets every write through.
    KeyValueStore other(db_path(), logger);
    std::thread t1([&] {
        for (int i = 0; i < 100; ++i) long_lived.set("x" + std::to_string(i), text("x"));
    });
    std::thread t2([&] {
        for (int i = 0; i < 100; ++i) other.set("y" + std::to_string(i), text("y"));
    });
    t1.join();
    t2.join();
    // The keys a and b plus 100 from each thread make 202. A write refused because the other
    // handle had the file locked would throw inside its thread.
    EXPECT_EQ(long_lived.count(), 202);
    EXPECT_EQ(other.count(), 202);
}

TEST_F(StoreTest, DroppedHandlesLoseNoWrites) {
    for (int i = 0; i < 20; ++i) {
        // The handle goes away right after its set and the next pass opens the same file, so a
        // write lost on closing would show in the final count.
        KeyValueStore store(db_path(), logger);
        store.set("k" + std::to_string(i), text("v"));
    }
    KeyValueStore store(db_path(), logger);
    EXPECT_EQ(store.count(), 20);
}

// The ids of this process's threads, as the kernel lists them.
std::set<std::string> thread_ids() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

// The threads running now that were not running at `before` (those of earlier
// tests may still be ending meanwhile).
std::size_t new_threads(const std::set<std::string>& before) {
    std::size_t n = 0;
    // Adds 1 for each id not in before. Threads that have ended since are not subtracted, so they
    // cannot hide a worker that is still running, as comparing the two totals would.
    for (const std::string& id : thread_ids()) n += !before.contains(id);
    return n;
}

TEST_F(StoreTest, DroppedAndFailedHandlesEndTheirWorkers) {
    const std::string not_db = dir.file("not_a_db.sqlite");
    std::ofstream(not_db) << "this is a text file, certainly not a database, long enough to have a header";
    // A sanitizer starts a helper thread of its own at the first thread a
    // process creates; one thread made and joined first keeps it out of the
    // count.
    std::thread([] {}).join();
    // Taken after the throwaway thread is joined and before the first handle, so the workers of
    // this test count as new.
    const std::set<std::string> before = thread_ids();
    for (int i = 0; i < 10; ++i) {
        KeyValueStore store(db_path(), logger);
        store.set("k", text("v"));
        // When a constructor throws, the object's destructor does not run, so the failed opening
        // has to end its own worker.
        EXPECT_THROW(KeyValueStore(not_db, logger), StoreError);
    }
    // The workers end on their own, without anybody waiting for them.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Asks again every 10 ms until no new thread is left or 30 seconds have passed; the check
    // after the loop decides the result.
    while (new_threads(before) > 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(new_threads(before), 0u);
}

TEST_F(StoreTest, OpenFailsWithAnErrorInsteadOfWaiting) {
    const std::string not_db = dir.file("not_a_db.sqlite");
    std::ofstream(not_db) << "this is a text file, certainly not a database, long enough to have a header";
    struct Case {
        const char* what;
        std::string path;
        const char* sqlite_says;
        StoreFailure kind;
    };
    const Case cases[] = {
        {"not a database", not_db, "file is not a database", StoreFailure::damaged},
        {"directory missing", dir.file("no/such/dir/my_db.sqlite"), "unable to open database file",
         StoreFailure::cannot_open},
        {"a directory", dir.str(), "unable to open database file", StoreFailure::cannot_open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The constructor itself must throw: an error put off until the first read or write
            // would reach FAIL.
            KeyValueStore store(c.path, logger);
            FAIL() << "opened";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.sqlite_says), std::string::npos) << e.what();
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(store_failure_detail(e), c.sqlite_says) << "SQLite's words alone";
        }
    }
    // The first nine characters show that the failed opening did not write a database header over
    // the user's file.
    EXPECT_EQ(read_file(not_db).substr(0, 9), "this is a");  // left as it was
    EXPECT_NE(log_text().find("ERROR: SQLite error: file is not a database"), std::string::npos) << log_text();
}

TEST_F(StoreTest, UndecodableValueFailsOnlyWhereItIsRead) {
    {
        KeyValueStore store(db_path(), logger);
        store.set("a", text("1"));
    }
    // Goes in by the file's path while no handle is open, because set takes a Value and could not
    // produce bytes that do not decode. The row lands between a and c.
    put_raw(db_path(), "broken", "\x80\x05\x5d\x94\x4b");
    {
        // Opening the store and writing another key must work with the broken row present, as
        // neither has to decode it.
        KeyValueStore store(db_path(), logger);
        store.set("c", text("3"));
    }
    KeyValueStore store(db_path(), logger);
    EXPECT_THROW(store.get("broken"), DecodeError);
    EXPECT_EQ(store.get("c"), text("3"));

    // A listing delivers the rows before the broken one.
    std::vector<Value> delivered;
    try {
        // Decoding happens in value(), entry by entry. The value of a is delivered first, then the
        // broken row throws and c is not reached.
        for (const StoredEntry& e : store.items()) delivered.push_back(e.value());
        FAIL() << "the broken value was read";
    } catch (const DecodeError&) {
    }
    EXPECT_EQ(delivered, (std::vector<Value>{text("1")}));
    // The broken row can still be replaced or removed.
    store.remove("broken");
    // Removing the row needs its key alone, so it succeeds where get fails.
    EXPECT_EQ(store.keys(), (Keys{"a", "c"}));
}

// Runs in a child process (see below), where the store file can be read but
// not written.
bool read_only_checks(const std::string& path, const Logger& logger, const std::string& log_path) {
    bool ok = true;
    // Prints to stderr and remembers the result, since a GoogleTest failure recorded in the child
    // would not reach the parent. It goes on after a failure, so one run shows all that fail.
    auto check = [&ok](bool holds, const char* what) {
        if (!holds) std::fprintf(stderr, "failed: %s\n", what);
        ok = ok && holds;
    };
    KeyValueStore store(path, logger);
    check(store.get("a") == Value{std::string("1")}, "read before a write");
    bool refused = false;
    try {
        store.set("b", Value{std::string("2")});
    } catch (const StoreError& e) {
        refused = std::string(e.what()).find("readonly database") != std::string::npos;
    }
    check(refused, "set refused with SQLite's error");
    // Reset, or the refusal of set would also count as the refusal of clear.
    refused = false;
    try {
        store.clear();
    } catch (const StoreError&) {
        refused = true;
    }
    check(refused, "clear refused");
    check(store.keys() == Keys{"a"}, "reads still work after the failures");
    check(store.count() == 1, "count still works");
    flush_log(logger);
    check(read_file(log_path).find("ERROR: SQLite error: attempt to write a readonly database; job queued by "
                                   "KeyValueStore::set('b') on '" +
                                   path + "'") != std::string::npos,
          "the error logged with the operation that queued it");
    // The parent's EXPECT_EXIT looks for this line, so its wording has to match the pattern there.
    if (ok) std::fprintf(stderr, "read-only checks passed\n");
    return ok;
}

// Tries it in a forked child, because a process that has given up root cannot take it back. The
// child's exit code, 0 when both calls worked, carries the answer.
bool can_drop_root() {
    const pid_t pid = fork();
    // The group goes first: after setuid the process would no longer have the right to change it.
    // _Exit ends the child without running the exit handlers it shares with the parent.
    if (pid == 0) std::_Exit(setgid(65534) == 0 && setuid(65534) == 0 ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(StoreTest, ReadOnlyFileRefusesWritesButStillReads) {
    {
        KeyValueStore store(db_path(), logger);
        store.set("a", text("1"));
    }
    // Done after the inner block has closed the store, as the table has to be created while the
    // file can still be written.
    ASSERT_EQ(chmod(db_path().c_str(), 0444), 0);
    // Root writes to a read-only file anyway, so the checks run in a child
    // that gives up root first; the file then really is read-only to it.
    if (geteuid() == 0 && !can_drop_root()) GTEST_SKIP() << "running as root and cannot drop privileges";
    // This style runs the test program anew for the child, up to the statement below, instead of
    // going on from a bare fork, which would copy locks held by other threads but not the threads
    // themselves.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child leaves through _Exit, so the fixture's destructors do not run there and it removes
    // its folder itself. It exits with 2 if it cannot change user, 1 if a check failed and 0 if
    // all passed. The chown comes first because it needs root.
    EXPECT_EXIT(
        {
            // The unprivileged child gets the directory, so that it can clean
            // up after itself; the file stays root's and read-only.
            if (geteuid() == 0 &&
                (chown(dir.str().c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                std::_Exit(2);
            const bool ok = read_only_checks(db_path(), logger, log_path);
            std::error_code ec;
            std::filesystem::remove_all(dir.path(), ec);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "read-only checks passed");
}

}  // namespace
