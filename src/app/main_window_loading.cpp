// The loading thread: first-run defaults, the two stores, and the stored
// values handed to the tabs on the GUI thread one at a time.

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/control_tab.h"
#include "app/main_window.h"
#include "app/main_window_shared.h"
#include "app/other_tab.h"
#include "app/wait_window.h"
#include "common/gui_call.h"
#include "common/log_macros.h"
#include "common/relay_queue.h"
#include "common/report_failure.h"
#include "dialogs/dialogs.h"
#include "dialogs/failure_text.h"
#include "store/backups.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_store.h"
#include "tile/repeat_rules.h"

void MainWindow::initialization(std::shared_ptr<Shared> shared) {
    const Logger& log = shared->logger;
    const std::string& dir = shared->data_dir;
    shared->queue->post("show_wait_window");
    try {
        first_run_if_needed(dir, log);
        // A damaged store is not a dead end: the user may put its newest good
        // copy in its place (the damaged file is kept beside it).
        for (const Damage& damage : damaged_stores(dir, store_busy_timeout_)) {
            TLOG_ERROR(log, "'{}' fails the quick check: {}", damage.file, damage.problem);
            if (damage.copy.empty()) continue;  // nothing to offer: loaded as it is
            auto answer = std::make_shared<std::promise<bool>>();
            std::future<bool> accepted = answer->get_future();
            const bool asked = on_window(shared, [&](MainWindow& w) {
                w.no_wait_window_ = true;
                if (w.wait_window_) w.wait_window_->close();
                open_ask_restore_window(damage.file, damage.copy_time, [answer](bool yes) { answer->set_value(yes); });
            });
            if (!asked) return;
            if (!accepted.get()) continue;
            report_failure(log, "恢复数据文件", [&] { restore_copy(dir, damage, log); });
        }
        auto db = std::make_unique<KeyValueStore>(task_store_path(dir), log, store_busy_timeout_);
        auto settings = std::make_unique<KeyValueStore>(settings_store_path(dir), log, store_busy_timeout_);
        // From here on neither store makes the GUI thread wait: what it reads
        // is held in memory, what it writes is committed by the store's worker.
        db->hold_rows();
        settings->hold_rows();
        // The day's copy of both files, now that they are known to be good.
        report_failure(log, "备份数据文件", [&] { back_up_daily(dir, log); });
        // The repeat rules: a store that cannot be read costs the repeats,
        // never the schedules (their dates are the last occurrences shown).
        std::unique_ptr<KeyValueStore> repeat_store;
        std::unique_ptr<RepeatRules> rules;
        try {
            repeat_store = std::make_unique<KeyValueStore>(repeat_store_path(dir), log, store_busy_timeout_);
            repeat_store->hold_rows();
            rules = std::make_unique<RepeatRules>(repeat_store.get(), log);
            std::set<std::string> names;
            for (std::string& name : db->keys()) names.insert(std::move(name));
            rules->keep_only(names);
        } catch (const std::exception& e) {
            TLOG_ERROR(log, "读取重复规则失败: {}", e.what());
            rules = std::make_unique<RepeatRules>(nullptr, log);
            repeat_store.reset();
        }

        // The start-up pass, here rather than on the GUI thread: one
        // transaction, and no write at all when no count changed.
        std::string count_failure;
        try {
            // Yearly schedules move on to their next occurrence in the same pass.
            db->write_now(day_count_changes(*db, local_now, log, [&rules](TaskRecord& record, LocalTime now) {
                return rules->advance(record, now);
            }));
        } catch (const StoreError& e) {
            count_failure = e.what();
            report_failure_text(log, "更新日程天数", count_failure);
        }
        TLOG_INFO(log, "{}", settings_record(*settings));

        KeyValueStore& stored = *settings;
        const Quad tile_geometry = read_quad(stored, key::tile_geometry, log);
        const Quad task_geometry = read_quad(stored, key::task_geometry, log);
        const QString theme = QString::fromStdString(read_text(stored, key::theme_name, log));
        const QString tile_theme = QString::fromStdString(read_text(stored, key::tile_theme_name, log));
        const QString mode = QString::fromStdString(read_text(stored, key::mode, log));
        const int tile_top = static_cast<int>(read_int(stored, key::tile_top, log));
        const int task_radius = static_cast<int>(read_int(stored, key::task_radius, log));
        const int reopen = static_cast<int>(read_int(stored, key::reopen_to_backend, log));
        const int auto_run = static_cast<int>(read_int(stored, key::auto_run, log));
        const int auto_margin = static_cast<int>(read_int(stored, key::tile_auto_margin, log));
        const auto margin_length = read_int(stored, key::tile_auto_margin_length, log);
        const int transparent = static_cast<int>(read_int(stored, key::tile_transparent, log));
        const int time = static_cast<int>(read_int(stored, key::time_scale, log));
        const int title = static_cast<int>(read_int(stored, key::title_scale, log));
        const int count = static_cast<int>(read_int(stored, key::count_scale, log));

        // Each fill is carried out on the GUI thread and finished before the next.
        const std::vector<std::function<void(MainWindow&)>> fills = {
            [&](MainWindow& w) { w.set_text_variable(key::theme_name, theme); },
            [&](MainWindow& w) { w.set_text_variable(key::tile_theme_name, tile_theme); },
            [&](MainWindow& w) { w.set_text_variable(key::mode, mode); },
            [&](MainWindow& w) { w.other_tab_->show_value(key::tile_top, tile_top); },
            [&](MainWindow& w) { w.other_tab_->show_value(key::task_radius, task_radius); },
            [&](MainWindow& w) { w.other_tab_->show_value(key::reopen_to_backend, reopen); },
            [&](MainWindow& w) {
                w.other_tab_->show_value(key::auto_run, auto_run);
                if (auto_run == 1) w.check_auto_run();
            },
            [&](MainWindow& w) { w.other_tab_->show_value(key::tile_auto_margin, auto_margin); },
            [&](MainWindow& w) { w.other_tab_->show_margin_length(margin_length); },
            [&](MainWindow& w) { w.other_tab_->show_value(key::tile_transparent, transparent); },
            [&](MainWindow& w) { w.control_tab_->show_value(key::time_scale, -1, time); },
            [&](MainWindow& w) { w.control_tab_->show_value(key::title_scale, -1, title); },
            [&](MainWindow& w) { w.control_tab_->show_value(key::count_scale, -1, count); },
            [&](MainWindow& w) {
                w.control_tab_->show_value(key::task_geometry, 0, static_cast<int>(task_geometry[0]));
            },
            [&](MainWindow& w) {
                w.control_tab_->show_value(key::task_geometry, 1, static_cast<int>(task_geometry[1]));
            },
            [&](MainWindow& w) {
                w.control_tab_->show_value(key::task_geometry, 2, static_cast<int>(task_geometry[2]));
            },
            [&](MainWindow& w) {
                w.control_tab_->show_value(key::task_geometry, 3, static_cast<int>(task_geometry[3]));
            },
            // The handlers act once the stores are in place, after the fills,
            // so that nothing a user does meanwhile is overwritten by them.
            [&](MainWindow& w) {
                // Refused writes that no control waits for are reported.
                for (KeyValueStore* store : {db.get(), settings.get(), repeat_store.get()}) {
                    if (!store) continue;
                    auto report = later_on_gui(&w, [log](std::exception_ptr error) {
                        try {
                            std::rethrow_exception(error);
                        } catch (const std::exception& e) {
                            report_failure_text(log, "保存数据", e.what());
                        }
                    });
                    store->set_failure_handler(
                        [report](const std::string&, std::exception_ptr error) { report(error); });
                }
                w.count_failure_ = count_failure;
                w.mydb_dict_ = std::move(db);
                w.mysetting_dict_ = std::move(settings);
                w.myrepeat_dict_ = std::move(repeat_store);
                w.repeat_rules_ = std::move(rules);
                w.tile_geometry_ = tile_geometry;
                w.task_geometry_ = task_geometry;
            },
        };
        for (const auto& fill : fills) {
            if (!on_window(shared, fill)) return;
        }
    } catch (const std::exception& e) {
        TLOG_ERROR(log, "读取数据失败: {}", e.what());
        const QString reason = failure_reason_text(e);
        on_window(shared, [reason, dir](MainWindow& w) { show_data_failure(&w, dir, reason); });
        shared->queue->post("close_wait_window");
        shared->finished = true;
        return;
    }
    for (const char* message : {"change_theme", "judge_reopen_to_backend", "show_tile", "close_wait_window"}) {
        shared->queue->post(message);
    }
    shared->finished = true;
}

bool MainWindow::initialization_finished() const { return shared_->finished; }
