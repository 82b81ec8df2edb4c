#pragma once
// A test's thread that the test waits for with a deadline: one that never
// ends (a loop that misses its quit message, say) fails the test and is left
// behind, instead of holding the whole suite until ctest's time-out.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

class BoundedThread {
public:
    template <class F>
    explicit BoundedThread(F body) : done_(std::make_shared<std::atomic<bool>>(false)) {
        thread_ = std::thread([done = done_, body = std::move(body)]() mutable {
            struct MarkDone {
                std::atomic<bool>& done;
                ~MarkDone() { done = true; }
            } mark{*done};
            body();
        });
    }
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;
    ~BoundedThread() { join_within(std::chrono::seconds(60)); }

    std::thread::id get_id() const { return thread_.get_id(); }

    // True once the thread has ended within the limit and was joined; false
    // when it still runs after it (it is then detached).
    bool join_within(std::chrono::milliseconds limit) {
        if (!thread_.joinable()) return *done_;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!*done_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!*done_) {
            thread_.detach();
            return false;
        }
        thread_.join();
        return true;
    }

private:
    std::shared_ptr<std::atomic<bool>> done_;
    std::thread thread_;
};
