// How long a message posted to a relay by a worker thread takes to be handled
// on the GUI thread once the relay's first run is over, while the GUI thread
// sleeps in its event loop. Prints the latency and the number of event-loop
// turns (a turn = one blocking processEvents) per message; the goal is one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "common/relay.h"
#include "common/relay_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

// A message not handled within this long ends the run as failed.
constexpr auto kDeadline = std::chrono::seconds(10);
bool g_timed_out = false;

// One blocking turn of the event loop. A slow watchdog timer wakes it, so that
// a message that never comes cannot hold it for ever; it is far slower than
// a round, so it does not add turns to what is measured.
class Turns {
public:
    Turns() {
        watchdog_.setTimerType(Qt::CoarseTimer);
        watchdog_.start(2000);
    }
    // Runs turns until done() holds; false once kDeadline has passed.
    template <typename Done>
    bool until(Done done, long* turns = nullptr) {
        const auto end = Clock::now() + kDeadline;
        while (!done()) {
            if (Clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (turns) ++*turns;
        }
        return true;
    }

private:
    QTimer watchdog_;
};

void BM_RelayPostToHandled(benchmark::State& state) {
    auto queue = std::make_shared<RelayQueue>();
    std::atomic<Clock::rep> handled_at{0};
    std::atomic<int> handled{0};
    QObject owner;
    Relay relay(&owner, queue, 0, [&](const std::string&) {
        handled_at = Clock::now().time_since_epoch().count();
        ++handled;
    });
    Turns loop;
    if (!loop.until([&] { return !relay.first_run_pending(); })) {
        g_timed_out = true;
        state.SkipWithError("the relay's first run did not come within 10 s");
        return;
    }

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
        if (!loop.until([&] { return handled != before; }, &turns)) {
            g_timed_out = true;
            state.SkipWithError("a posted message was not handled within 10 s");
            break;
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
    if (rounds == 0) return;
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
    return g_timed_out ? 1 : 0;
}
