#include "common/relay.h"

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/gui_call.h"

TEST(Relay, HandlesEveryWaitingMessageInPostingOrder) {
    auto queue = std::make_shared<RelayQueue>();
    std::vector<std::string> seen;
    QObject owner;
    Relay relay(&owner, queue, 300, [&](const std::string& m) {
        if (m == "boom") throw std::runtime_error("handler failed");
        seen.push_back(m);
    });
    queue->post("a");
    queue->post("boom");
    queue->post("b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 3000));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    // Re-armed after a failing handler: later messages still arrive.
    queue->post("c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 3000));
    EXPECT_EQ(seen.back(), "c");
}

TEST(GuiCall, RunsOnTheGuiThreadWhileTheWorkerWaits) {
    gui_call_reset();
    std::thread::id ran_on;
    bool returned = false;
    bool rethrown = false;
    std::thread worker([&] {
        returned = call_on_gui([&] { ran_on = std::this_thread::get_id(); });
        try {
            call_on_gui([] { throw std::runtime_error("x"); });
        } catch (const std::runtime_error&) {
            rethrown = true;
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return rethrown; }, 3000));
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(GuiCall, AWaitingWorkerIsReleasedWhenTheProgramClosesAndItsCallNeverRuns) {
    gui_call_reset();
    bool result = true;
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([&] { result = call_on_gui([ran] { *ran = true; }); });
    // No event processing here: the call stays queued until shutdown wakes it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gui_call_shutdown();
    worker.join();
    EXPECT_FALSE(result);
    gui_call_reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(*ran) << "a call whose caller gave up must not run";
}
