#include "common/relay_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

TEST(RelayQueue, KeepsEachProducersOrderAndLosesNothing) {
    RelayQueue queue;
    constexpr int kProducers = 4, kEach = 2000;
    std::vector<std::jthread> producers;  // joined however the test ends
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kEach; ++i) queue.post(std::to_string(p) + ":" + std::to_string(i));
        });
    std::vector<int> next(kProducers, 0);
    int taken = 0;
    // A lost message would leave the consumer waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken < kProducers * kEach) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "only " << taken << " of " << kProducers * kEach << " messages arrived";
        if (auto m = queue.take()) {
            const int p = std::stoi(m->substr(0, m->find(':')));
            const int i = std::stoi(m->substr(m->find(':') + 1));
            ASSERT_EQ(i, next[p]) << "message out of order from producer " << p;
            ++next[p];
            ++taken;
        }
    }
    producers.clear();
    EXPECT_TRUE(queue.empty());
}

TEST(RelayQueue, WakesOncePerDrainOnlyWhileAWakerIsSet) {
    RelayQueue queue;
    int wakes = 0;
    queue.post("before any waker");
    queue.set_waker([&] { ++wakes; });
    EXPECT_EQ(wakes, 0) << "what already waits is the consumer's to drain";
    queue.post("a");
    EXPECT_EQ(wakes, 1);
    queue.post("b");
    EXPECT_EQ(wakes, 1) << "a burst costs one wake-up";
    while (queue.take()) {
    }
    queue.post("c");
    EXPECT_EQ(wakes, 2) << "a drained queue wakes again";
    // Takes "c" and leaves nothing behind, but only a take that returns nothing counts as having
    // seen the queue empty.
    EXPECT_TRUE(queue.take());
    queue.post("d");  // not yet seen empty: still covered by the last wake-up
    EXPECT_EQ(wakes, 2);
    queue.set_waker({});
    while (queue.take()) {
    }
    queue.post("e");
    EXPECT_EQ(wakes, 2);
}

TEST(RelayQueue, NoWakerRunsOnceItIsRemoved) {
    // The waker stands for a consumer that goes away while producers post.
    auto queue = std::make_shared<RelayQueue>();
    struct Consumer {
        std::atomic<bool> gone = false;
        std::atomic<int> wakes = 0;
        std::atomic<int> late = 0;
    };
    auto consumer = std::make_unique<Consumer>();
    Consumer* c = consumer.get();
    queue->set_waker([c] {
        if (c->gone) ++c->late;
        ++c->wakes;
    });
    // Each producer posts once per drain of the consumer, so that the queue
    // is found empty again and again however slowly the consumer runs (a
    // consumer outpaced by three free-running producers may never see it
    // empty, and then no waker runs at all).
    std::atomic<int> drains = 0;
    std::vector<std::jthread> producers;  // stopped and joined however the test ends
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                const int seen = drains;
                queue->post("m");
                while (!stop.stop_requested() && drains == seen) std::this_thread::yield();
            }
        });
    const auto drain = [&] {
        while (queue->take()) {
        }
        ++drains;
        std::this_thread::yield();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (c->wakes < 50 && std::chrono::steady_clock::now() < deadline) drain();
    ASSERT_GE(c->wakes, 50) << "the producers never found the queue drained";
    queue->set_waker({});
    c->gone = true;
    // Still drained while the producers post: a waker left installed would run
    // again after each drain.
    for (int i = 0; i < 200; ++i) drain();
    const int late = c->late;
    consumer.reset();  // a waker still running would now touch freed memory
    producers.clear();
    EXPECT_EQ(late, 0);
}
