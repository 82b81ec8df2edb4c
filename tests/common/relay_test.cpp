#include "common/relay.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/gui_call.h"
#include "common/relay_queue.h"

namespace {

void post_from_worker(const std::shared_ptr<RelayQueue>& queue, std::vector<std::string> messages) {
    std::thread([&] {
        for (auto& m : messages) queue->post(std::move(m));
    }).join();
}

// No timer of the relay's own, nor of a child, is running.
bool arms_no_timer(Relay& relay) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher->registeredTimers(&relay).isEmpty()) return false;
    for (QObject* child : relay.findChildren<QObject*>())
        if (!dispatcher->registeredTimers(child).isEmpty()) return false;
    return true;
}

}  // namespace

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
    // Still running after a failing handler: later messages still arrive.
    queue->post("c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, 3000));
    EXPECT_EQ(seen.back(), "c");
}

TEST(Relay, WaitsForItsFirstRunThenHandlesEachPostInOneEventLoopTurnAndArmsNothingWhileIdle) {
    constexpr int kFirstDelayMs = 200;
    auto queue = std::make_shared<RelayQueue>();
    std::vector<std::string> seen;
    QObject owner;
    QElapsedTimer since_built;
    since_built.start();
    Relay relay(&owner, queue, kFirstDelayMs, [&](const std::string& m) { seen.push_back(m); });

    // Posted before the first run: it waits for that run, not for the post.
    post_from_worker(queue, {"early"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 3000));
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(since_built.elapsed(), kFirstDelayMs * 95 / 100);
    EXPECT_FALSE(relay.first_run_pending());
    EXPECT_TRUE(arms_no_timer(relay)) << "an idle relay must not poll";

    // After the first run a post is handled by the very next turn of the event
    // loop, with no timer in between; a burst comes in one run, in order.
    post_from_worker(queue, {"one", "two", "three"});
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"early", "one", "two", "three"}));
    queue->post("from the gui thread");
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.back(), "from the gui thread");
    EXPECT_TRUE(arms_no_timer(relay));
}

TEST(Relay, AHandlerInANestedEventLoopHoldsTheNextMessagesBack) {
    auto queue = std::make_shared<RelayQueue>();
    std::vector<std::string> seen;
    QObject owner;
    Relay relay(&owner, queue, 0, [&](const std::string& m) {
        seen.push_back(m + " begins");
        if (m == "modal") {
            // As a modal dialog would: an event loop of its own, during which
            // another message arrives and wakes the relay. The loop ends once
            // the events queued before its end are handled.
            queue->post("late");
            QEventLoop loop;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            loop.exec();
        }
        seen.push_back(m + " ends");
    });
    // Waiting for the first run, which takes both.
    queue->post("modal");
    queue->post("waiting");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 6; }, 3000)) << seen.size();
    EXPECT_EQ(seen, (std::vector<std::string>{"modal begins", "modal ends", "waiting begins", "waiting ends",
                                              "late begins", "late ends"}));
}

TEST(Relay, AWorkerPostingWhileAndAfterTheRelayGoesIsHarmless) {
    auto queue = std::make_shared<RelayQueue>();
    std::atomic<bool> relay_gone = false;
    std::atomic<bool> handled_after = false;
    auto* owner = new QObject;
    auto* relay = new Relay(owner, queue, 0, [&](const std::string&) {
        if (relay_gone) handled_after = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !relay->first_run_pending(); }, 3000));
    std::atomic<bool> stop = false;
    std::thread worker([&] {
        // Bounded: a GUI thread held off the processor under load would
        // otherwise let the queue grow until the machine runs out of memory.
        for (int posted = 0; !stop && posted < 200000; ++posted) queue->post("late");
    });
    QCoreApplication::processEvents();
    delete owner;  // the window goes, and its relay with it
    relay_gone = true;
    QCoreApplication::processEvents();  // a wake-up queued before the delete
    stop = true;
    worker.join();
    queue->post("after");
    QCoreApplication::processEvents();
    EXPECT_FALSE(handled_after);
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

// A write's outcome handed to a window from the store's worker: it runs on the
// GUI thread while the window lives, never once the window is gone.
TEST(GuiCall, ALaterCallRunsOnlyWhileItsWindowLives) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "window gone" : "window there");
        auto* window = new QObject;
        std::thread::id ran_on;
        bool ran = false;
        const auto done = later_on_gui(window, [&](std::exception_ptr) {
            ran = true;
            ran_on = std::this_thread::get_id();
        });
        std::thread worker([done] { done(nullptr); });
        worker.join();
        if (gone) delete window;
        // The call is posted: one turn of the event loop delivers it.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(ran, !gone);
        if (!gone) {
            EXPECT_EQ(ran_on, std::this_thread::get_id());
            delete window;
        }
    }
}

TEST(GuiCall, AWaitingWorkerIsReleasedWhenTheProgramClosesAndItsCallNeverRuns) {
    gui_call_reset();
    // Shared with the worker, which is left behind should it never wake.
    auto result = std::make_shared<std::atomic<int>>(-1);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([result, ran] { *result = call_on_gui([ran] { *ran = true; }); });
    // No event processing here: the call stays queued, and shutdown must wake
    // a worker that is really waiting for it.
    auto wait_until = [](auto ready) {
        QElapsedTimer waited;
        waited.start();
        while (!ready()) {
            if (waited.hasExpired(3000)) return false;
            std::this_thread::yield();
        }
        return true;
    };
    const bool waiting = wait_until([] { return gui_call_waiting() == 1; });
    gui_call_shutdown();
    if (!wait_until([&] { return *result != -1; })) {
        worker.detach();
        FAIL() << "shutdown did not wake the waiting worker";
    }
    worker.join();
    EXPECT_TRUE(waiting) << "the worker never started waiting";
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(gui_call_waiting(), 0);
    gui_call_reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(*ran) << "a call whose caller gave up must not run";
}
