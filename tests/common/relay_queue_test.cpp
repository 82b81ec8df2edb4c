#include "common/relay_queue.h"

#include <gtest/gtest.h>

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
