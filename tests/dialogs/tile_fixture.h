#pragma once
// A program directory with the stores (settings with their defaults, the
// schedules, the repeat rules), a clock fixed at 2022-06-07 09:30, and the
// tile on them: what the editor and the confirmations act through.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/program_dir.h"
#include "dialogs/dialogs.h"
#include "dialogs/new_task_window.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_record.h"
#include "support/temp_dir.h"
#include "tile/repeat_rules.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

class TileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        set_program_dir(dir.str());
        // A store another program holds fails after the busy time-out: kept
        // short, so that the failure tests do not wait seconds each.
        settings = std::make_unique<KeyValueStore>(settings_store_path(dir.str()), logger, kBusy);
        write_defaults(*settings);
        db = std::make_unique<KeyValueStore>(task_store_path(dir.str()), logger, kBusy);
        repeat_db = std::make_unique<KeyValueStore>(repeat_store_path(dir.str()), logger, kBusy);
        rules = std::make_unique<RepeatRules>(repeat_db.get(), logger);
    }
    void TearDown() override {
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows) delete w.data();
    }

    // The tile as the controller builds it, after the schedules are stored.
    void make_tile() {
        // As the program's long-lived handles: what the windows read is held,
        // what they write is committed by the stores' workers.
        db->hold_rows();
        settings->hold_rows();
        tile = new Tile("#000000", dir.str(), db.get(), settings.get(), logger, tile_window_options(*settings, logger),
                        now, true, rules.get());
        connect_task_dialogs(tile);
        tile->tasks->refresh_tasks();
    }

    TaskRecord store(const std::string& name, const std::string& date, const std::string& tag) {
        TaskRecord r{name, date, "3", kCardColor, tag, kTextColor};
        db->set(name, r.to_value());
        return r;
    }

    std::vector<std::string> keys() { return db->keys(); }
    TaskRecord stored(const std::string& name) { return *TaskRecord::from_value(db->get(name)); }

    // Names on the tile's cards, top to bottom.
    std::vector<std::string> drawn_names() {
        std::vector<std::string> out;
        const auto& items = tile->canvas->items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].kind == CanvasItem::Kind::Shape && i + 1 < items.size())
                out.push_back(items[i + 1].text.toStdString());
        return out;
    }

    // The shown top-level windows of a kind.
    template <class W>
    static std::vector<W*> windows() {
        std::vector<W*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* x = qobject_cast<W*>(w); x && x->isVisible()) out.push_back(x);
        return out;
    }
    // The editor that the last action opened, on the named schedule (closed).
    std::string editor_name() {
        const auto editors = windows<NewTaskWindow>();
        if (editors.size() != 1) return "(" + std::to_string(editors.size()) + " editors)";
        const std::string name = editors[0]->value ? editors[0]->value->name : "(create mode)";
        delete editors[0];
        return name;
    }

    static constexpr std::chrono::milliseconds kBusy{300};
    TempDir dir;
    Logger logger = make_file_logger("");
    std::unique_ptr<KeyValueStore> settings;
    std::unique_ptr<KeyValueStore> db;
    std::unique_ptr<KeyValueStore> repeat_db;
    std::unique_ptr<RepeatRules> rules;
    NowFn now = [] { return make_local_time(2022, 6, 7, 9, 30); };
    QPointer<Tile> tile;
};
