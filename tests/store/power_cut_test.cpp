// Power cuts during every action that writes, at every write, sync, truncation
// and deletion, keeping none, all or a random part of what had not been
// synced: each leaves both files intact, every row readable, and the data as
// it was before the action or after it (and after it once the action has
// returned).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/log.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_store.h"
#include "store/value_codec.h"
#include "support/crash_vfs.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

const LocalTime kNow = make_local_time(2024, 3, 10, 9, 30);

TaskRecord record(const std::string& name, const std::string& date, const std::string& count) {
    return TaskRecord{name, date, count, kCardColor, "abcde", kTextColor};
}

// The stores as the program holds them while it runs.
struct Stores {
    Stores(const std::string& dir, const Logger& logger)
        : tasks(task_store_path(dir), logger), settings(settings_store_path(dir), logger) {
        tasks.hold_rows();
        settings.hold_rows();
    }
    // What a queued write needs to have landed (or failed).
    void settle() { EXPECT_TRUE(tasks.flush(60s) && settings.flush(60s)) << "a queued write never finished"; }
    KeyValueStore tasks;
    KeyValueStore settings;
};

struct Action {
    const char* what;
    std::function<void(KeyValueStore& tasks)> schedules;  // the schedules before it
    // Each step is one user action; the data may be seen after any of them.
    std::vector<std::function<void(Stores&, const std::string& dir, const Logger&)>> steps;
};

// What the two files hold, read through SQLite's own file layer (not the
// crash wrapper), after the checks; `fault` says what failed.
struct Seen {
    std::string fault;
    std::string data;
};

Seen look(const std::string& dir) {
    Seen seen;
    for (const std::string& path : {task_store_path(dir), settings_store_path(dir)}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
            seen.fault = path + " does not open";
            sqlite3_close(db);
            return seen;
        }
        // The program's dropped handles may still be closing their side.
        sqlite3_busy_timeout(db, 30000);
        std::string integrity;
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                return 0;
            },
            &integrity, nullptr);
        if (integrity != "ok") {
            seen.fault = path + ": integrity_check says " + integrity;
            sqlite3_close(db);
            return seen;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, R"(SELECT key, value FROM "unnamed" ORDER BY rowid)", -1, &st, nullptr) !=
            SQLITE_OK) {
            seen.fault = path + ": the table cannot be read: " + sqlite3_errmsg(db);
            sqlite3_close(db);
            return seen;
        }
        seen.data += path.substr(dir.size()) + ":";
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 1));
            const std::string bytes(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
            try {
                const bool is_task = path == task_store_path(dir);
                if (is_task ? !TaskRecord::from_bytes(bytes) : decode_value(bytes).size() != 1)
                    seen.fault = path + ": the row " + key + " is not of its kind";
            } catch (const std::exception& e) {
                seen.fault = path + ": the row " + key + " does not decode: " + e.what();
            }
            seen.data += " " + key + "=" + bytes;
        }
        if (rc != SQLITE_DONE) seen.fault = path + ": reading the rows failed: " + sqlite3_errmsg(db);
        sqlite3_finalize(st);
        sqlite3_close(db);
        seen.data += "\n";
    }
    return seen;
}

// A fresh program folder with the action's starting data, written without the
// crash wrapper counting.
void prepare(const Action& a, const std::string& dir, const Logger& logger) {
    KeyValueStore settings(settings_store_path(dir), logger);
    write_defaults(settings);
    KeyValueStore tasks(task_store_path(dir), logger);
    a.schedules(tasks);
    EXPECT_TRUE(settings.flush(60s) && tasks.flush(60s));
}

struct Outcome {
    int replays = 0;
    int damaged = 0;  // integrity, unreadable table or row
    int neither = 0;  // a state that is neither before nor after an action
    int lost = 0;     // a cut after the action returned undid it
    std::string first_fault;
};

// Every cut point of the action (and one after it has returned), each with
// none, all and a random part of the unsynced writes kept.
Outcome replay(const Action& a, const Logger& logger, bool ignore_syncs = false) {
    crash_vfs::install();
    // The states one may find: before, and after each step.
    std::vector<std::string> states;
    std::uint64_t events = 0;
    {
        TempDir dir;
        prepare(a, dir.str(), logger);
        states.push_back(look(dir.str()).data);
        Stores stores(dir.str(), logger);
        crash_vfs::arm(dir.str(), 0, crash_vfs::Keep::none, 0);
        for (const auto& step : a.steps) {
            step(stores, dir.str(), logger);
            stores.settle();
            states.push_back(look(dir.str()).data);
        }
        events = crash_vfs::disarm();
    }
    EXPECT_GT(events, 0u) << a.what << ": the action wrote nothing";
    Outcome out;
    const std::set<std::string> allowed(states.begin(), states.end());
    for (std::uint64_t cut = 1; cut <= events + 1; ++cut) {
        for (const crash_vfs::Keep keep : {crash_vfs::Keep::none, crash_vfs::Keep::all, crash_vfs::Keep::random}) {
            TempDir dir;
            prepare(a, dir.str(), logger);
            {
                Stores stores(dir.str(), logger);
                crash_vfs::arm(dir.str(), cut, keep, static_cast<std::uint32_t>(cut * 31 + 7), ignore_syncs);
                // Past the last event the power goes once the action has
                // returned: what it reported done must be there.
                for (const auto& step : a.steps) {
                    try {
                        step(stores, dir.str(), logger);
                    } catch (const std::exception&) {
                        // The machine went off under it.
                    }
                    stores.settle();
                }
                if (!crash_vfs::cut()) crash_vfs::cut_now();
                crash_vfs::disarm();
            }
            crash_vfs::write_images();
            const Seen seen = look(dir.str());
            ++out.replays;
            const bool returned = cut > events;
            std::string fault = seen.fault;
            if (!fault.empty())
                ++out.damaged;
            else if (!allowed.contains(seen.data))
                ++out.neither, fault = "neither before nor after:\n" + seen.data;
            else if (returned && seen.data != states.back())
                ++out.lost, fault = "a returned action was undone:\n" + seen.data;
            if (!fault.empty() && out.first_fault.empty())
                out.first_fault = "cut at event " + std::to_string(cut) + " of " + std::to_string(events) +
                                  ", keeping " +
                                  (keep == crash_vfs::Keep::none  ? "none"
                                   : keep == crash_vfs::Keep::all ? "all"
                                                                  : "a random part") +
                                  ": " + fault;
        }
    }
    return out;
}

void three_schedules(KeyValueStore& tasks) {
    for (const char* name : {"甲", "乙", "丙"}) {
        const TaskRecord r = record(name, "2024-3-20", "9");
        tasks.set(r.name, r.to_value());
    }
}

std::vector<Action> actions() {
    using Step = std::function<void(Stores&, const std::string&, const Logger&)>;
    std::vector<Step> slider;
    for (int value : {15, 16, 17})
        slider.push_back([value](Stores& s, const std::string&, const Logger&) {
            s.settings.set_coalesced(key::title_scale, Value{std::int64_t{value}});
        });
    return {
        {"slider steps", three_schedules, slider},
        {"new schedule", three_schedules, {[](Stores& s, const std::string&, const Logger&) {
             const TaskRecord r = record("考试", "2024-6-7", "88");
             s.tasks.write({Change::put(r.name, r.to_value())});
         }}},
        {"rename edit", three_schedules, {[](Stores& s, const std::string&, const Logger&) {
             rename_record(s.tasks, "乙", record("乙改", "2024-3-21", "10"));
         }}},
        {"delete one", three_schedules, {[](Stores& s, const std::string&, const Logger&) {
             s.tasks.write({Change::erase("甲")});
         }}},
        {"delete all", three_schedules, {[](Stores& s, const std::string&, const Logger&) {
             s.tasks.write({Change::wipe()});
         }}},
        {"restore defaults",
         [](KeyValueStore& tasks) {
             three_schedules(tasks);
             // Not the defaults, so that a half-done reset shows.
         },
         {[](Stores& s, const std::string&, const Logger&) {
              s.settings.set(key::theme_name, Value{std::string("graphite")});
          },
          [](Stores&, const std::string& dir, const Logger& logger) { reset_stores(dir, logger, 60s); }}},
        {"start-up rewrite of 1,000 schedules",
         [](KeyValueStore& tasks) {
             std::vector<Change> changes;
             for (int i = 0; i < 1000; ++i) {
                 const TaskRecord r =
                     record("日程" + std::to_string(i),
                            "2024-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28), "12345");
                 changes.push_back(Change::put(r.name, r.to_value()));
             }
             tasks.write_now(changes);
         },
         {[](Stores& s, const std::string&, const Logger& logger) {
             s.tasks.write_now(day_count_changes(
                 s.tasks, [] { return kNow; }, logger));
         }}},
    };
}

class PowerCut : public ::testing::Test {
protected:
    TempDir log_dir;
    Logger logger = make_file_logger(log_dir.file("test.log"));
};

TEST_F(PowerCut, EveryCutDuringEveryActionLeavesTheDataBeforeOrAfterIt) {
    for (const Action& a : actions()) {
        SCOPED_TRACE(a.what);
        const Outcome out = replay(a, logger);
        EXPECT_GT(out.replays, 3);
        EXPECT_EQ(out.damaged, 0) << out.first_fault;
        EXPECT_EQ(out.neither, 0) << out.first_fault;
        EXPECT_EQ(out.lost, 0) << out.first_fault;
    }
}

// The same cuts on a disk that never made anything durable (what the files
// see with synchronous=OFF): the checks above do find damage and loss.
TEST_F(PowerCut, WithoutSyncsTheSameCutsDamageOrLoseData) {
    const std::vector<Action> all = actions();
    for (const Action& a : {all[0], all[4]}) {
        SCOPED_TRACE(a.what);
        const Outcome out = replay(a, logger, true);
        EXPECT_GT(out.damaged + out.neither + out.lost, 0);
    }
}

}  // namespace
