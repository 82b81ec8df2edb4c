// How long a message posted to a relay by a worker thread takes to be handled
// on the GUI thread once the relay's first run is over, while the GUI thread
// sleeps in its event loop. Prints the latency and the number of event-loop
// turns (a turn = one blocking processEvents) per message; the goal is one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/relay.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_RelayPostToHandled(benchmark::State& state) {
    auto queue = std::make_shared<RelayQueue>();
    std::atomic<Clock::rep> handled_at{0};
    std::atomic<int> handled{0};
    QObject owner;
    Relay relay(&owner, queue, 0, [&](const std::string&) {
        handled_at = Clock::now().time_since_epoch().count();
        ++handled;
    });
    while (relay.first_run_pending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // The worker posts once per round, a moment after the GUI thread has gone
    // to sleep in processEvents.
    std::mutex mutex;
    std::condition_variable cv;
    int round = 0;
    bool quit = false;
    std::atomic<Clock::rep> posted_at{0};
    std::thread worker([&] {
        int seen = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return quit || round != seen; });
            if (quit) return;
            seen = round;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            posted_at = Clock::now().time_since_epoch().count();
            queue->post("m");
        }
    });

    double total_us = 0;
    long turns = 0;
    long rounds = 0;
    for (auto _ : state) {
        const int before = handled;
        {
            std::lock_guard lock(mutex);
            ++round;
        }
        cv.notify_one();
        while (handled == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ++turns;
        }
        total_us += static_cast<double>(handled_at - posted_at) / 1000.0;
        ++rounds;
    }
    {
        std::lock_guard lock(mutex);
        quit = true;
    }
    cv.notify_one();
    worker.join();
    state.counters["latency_us"] = total_us / static_cast<double>(rounds);
    state.counters["turns"] = static_cast<double>(turns) / static_cast<double>(rounds);
}
BENCHMARK(BM_RelayPostToHandled)->Iterations(200)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
