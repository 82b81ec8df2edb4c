// Start-up with a schedules file that fails: one that can be read but not
// written still gives a tile with its cards and one notice; one whose
// schedules cannot be listed gives the load-failure box, never a silent
// missing tile.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "common/gui_call.h"
#include "common/log.h"
#include "common/program_dir.h"
#include "common/relay_queue.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_record.h"
#include "support/temp_dir.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

namespace {

// The visible message boxes of the given icon; closes them.
std::vector<std::string> take_boxes(QMessageBox::Icon icon) {
    std::vector<std::string> texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (!box || !box->isVisible() || box->icon() != icon) continue;
        texts.push_back(box->text().toStdString());
        box->close();
    }
    return texts;
}

class StartFailureTest : public testing::Test {
protected:
    void SetUp() override {
        gui_call_reset();
        set_program_dir(dir.str());
        logger = make_file_logger(dir.file("test.log"));
        KeyValueStore settings(settings_store_path(dir.str()), logger);
        write_defaults(settings);
        KeyValueStore db(task_store_path(dir.str()), logger);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "日程 " + std::to_string(i);
            db.set(name, TaskRecord{name, "2031-01-1" + std::to_string(i), "0", kCardColor, "tag0" + std::to_string(i),
                                    kTextColor}
                             .to_value());
        }
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MainWindow& start() {
        WindowOptions options;
        options.title = "Tessly";
        // A held file fails after a short busy time-out, not after seconds.
        const auto busy = MainWindow::store_busy_timeout();
        MainWindow::set_store_busy_timeout(std::chrono::milliseconds(300));
        window = std::make_unique<MainWindow>("1.2", dir.file("favicon.ico"), logger, dir.str(), options, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->initialization_finished(); }, 20000));
        MainWindow::set_store_busy_timeout(busy);
        window->relay_now();
        return *window;
    }

    std::string log_text() {
        flush_log(logger);
        return read_file(dir.file("test.log"));
    }

    TempDir dir;
    Logger logger;
    std::unique_ptr<MainWindow> window;
};

TEST_F(StartFailureTest, ASchedulesFileThatCannotBeWrittenStillGivesTheTileAndOneNotice) {
    // Another connection holds the write lock: reading goes on, writing waits
    // out the busy time-out and fails.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(task_store_path(dir.str()).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    MainWindow& w = start();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_NE(w.tile(), nullptr);
    EXPECT_TRUE(w.tile()->isVisible());
    const std::vector<std::string> notices = take_boxes(QMessageBox::Warning);
    ASSERT_EQ(notices.size(), 1u);
    // Why, in the program's words, and which file; SQLite's words are logged.
    EXPECT_NE(notices[0].find("无法把今天的天数写入 my_db.sqlite"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(
                  "原因：文件被其他程序占用（" +
                  QDir::toNativeSeparators(QString::fromStdString(task_store_path(dir.str()))).toStdString() + "）"),
              std::string::npos)
        << notices[0];
    EXPECT_EQ(notices[0].find("database is locked"), std::string::npos) << notices[0];
    EXPECT_TRUE(take_boxes(QMessageBox::Critical).empty());
    EXPECT_NE(log_text().find("ERROR: 更新日程天数: database is locked"), std::string::npos) << log_text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.tile()->queue->empty(); }, 5000));
    w.tile()->run_relay_now();
    std::size_t names = 0;
    for (const CanvasItem& item : w.tile()->canvas->items())
        names += item.kind == CanvasItem::Kind::Text && item.text.startsWith(QStringLiteral("日程 "));
    EXPECT_EQ(names, 3u) << "the three cards";
}

TEST_F(StartFailureTest, SchedulesThatCannotBeListedGiveTheLoadFailureBox) {
    // The table's root page damaged (its page type byte): the file opens, and
    // a key can still be looked up, but the schedules cannot be listed.
    {
        std::fstream file(task_store_path(dir.str()), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        file.put(static_cast<char>(0xff));
    }
    MainWindow& w = start();
    EXPECT_EQ(w.tile(), nullptr);
    const auto boxes = take_boxes(QMessageBox::Critical);
    ASSERT_EQ(boxes.size(), 1u) << log_text();
    // It names the folder that holds the data and says why, in the program's words.
    EXPECT_NE(
        boxes[0].find("无法读取数据文件夹“" +
                      QDir::toNativeSeparators(QString::fromStdString(dir.str())).toStdString() + "”中的数据文件"),
        std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find("原因：文件已损坏"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("KeyValueStore"), std::string::npos) << boxes[0];
    EXPECT_NE(log_text().find("ERROR: 读取数据失败: "), std::string::npos) << log_text();
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
