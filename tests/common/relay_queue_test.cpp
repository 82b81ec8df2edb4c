/*
 * Posts into one queue, partly from several threads, and takes on the test's thread, to check
 * order, wake-ups and the removal of the waker. Once a post has woken the consumer, later posts
 * stay silent until a take finds the queue empty, so a consumer must drain until take gives
 * nothing.
 */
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
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kEach; ++i) queue.post(std::to_string(p) + ":" + std::to_string(i));
        });
    // The number expected next from each producer. Producers may interleave, but 0:5 must come
    // before 0:6.
    std::vector<int> next(kProducers, 0);
    int taken = 0;
    while (taken < kProducers * kEach) {
        if (auto m = queue.take()) {
            const int p = std::stoi(m->substr(0, m->find(':')));
            const int i = std::stoi(m->substr(m->find(':') + 1));
            ASSERT_EQ(i, next[p]) << "message out of order from producer " << p;
            ++next[p];
            ++taken;
        }
    }
    for (auto& t : producers) t.join();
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
    std::atomic<bool> stop = false;
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p)
        producers.emplace_back([&] {
            while (!stop) {
                queue->post("m");
                std::this_thread::yield();
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each full drain lets the waker run again, so the removal below meets producers that are
    // still posting. The deadline keeps a missing wake-up from hanging the test.
    while (c->wakes < 50 && std::chrono::steady_clock::now() < deadline) {
        while (queue->take()) {
        }
        std::this_thread::yield();
    }
    EXPECT_GE(c->wakes, 50) << "the producers never found the queue drained";
    queue->set_waker({});
    // Set only once set_waker has returned, so a run that begins after that counts itself as late.
    // The count is copied out because c dangles after the reset.
    c->gone = true;
    const int late = c->late;
    consumer.reset();  // a waker still running would now touch freed memory
    stop = true;
    for (auto& t : producers) t.join();
    EXPECT_EQ(late, 0);
}
