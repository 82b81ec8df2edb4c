// Quit requests: every signal is heard (the first ends the program the normal
// way, a later one cuts a stuck ending short), and however many requests
// arrive together, "后台退出" is written once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/entry_platform.h"
#include "app/main_window.h"
#include "common/gui_call.h"
#include "common/log.h"
#include "common/program_dir.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWait = 20000;  // only a bound against hanging

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

TEST(QuitRequest, TheFirstSignalQuitsAndEveryLaterOneEndsAtOnceEvenWhileQuittingHangs) {
    // Shared with the handler's threads, which outlive the test.
    struct State {
        std::atomic<int> quits{0};
        std::atomic<int> at_once{0};
    };
    auto state = std::make_shared<State>();
    on_quit_request(
        [state] {
            ++state->quits;
            // An ending that never finishes: a later signal must still be heard.
            for (;;) pause();
        },
        [state] { ++state->at_once; });

    kill(getpid(), SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->quits == 1; }, kWait));
    const int later[] = {SIGINT, SIGTERM, SIGTERM};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        kill(getpid(), later[i]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->at_once == i + 1; }, kWait));
    }
    EXPECT_EQ(state->quits, 1);
}

TEST(QuitRequest, ManyRequestsTogetherWriteTheRecordOnce) {
    gui_call_reset();
    TempDir dir;
    set_program_dir(dir.str());
    const Logger logger = make_file_logger(dir.file("test.log"));
    WindowOptions options;
    options.title = "Tessly";
    auto window = std::make_unique<MainWindow>("1.2", dir.file("favicon.ico"), logger, dir.str(), options, false);
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.initialization_finished(); }, kWait));
    w.relay_now();

    // The tray's "退出" and signals from their threads, while the GUI thread
    // takes the close button (no tray here) and restore defaults' exit.
    std::atomic<int> done{0};
    std::vector<std::thread> requesters;
    for (int i = 0; i < 4; ++i) {
        requesters.emplace_back([&] {
            w.exit();
            ++done;
        });
    }
    w.close();
    w.exit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == 4; }, kWait));
    for (std::thread& t : requesters) t.join();
    EXPECT_FALSE(w.isVisible());

    flush_log(logger);
    const std::string log = read_file(dir.file("test.log"));
    EXPECT_EQ(count(log, "- INFO: 后台退出\n"), 1u) << log;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
