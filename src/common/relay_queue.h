#pragma once
// A thread-safe first-in first-out queue of short text messages: any number of
// producers (worker threads), one consumer (a window's relay on the GUI thread).
// Held by shared_ptr so that a worker may still post after its window is gone.
//
// The consumer may install a waker: post() calls it once when a message
// arrives at a queue the consumer has found empty, and not again until take()
// finds it empty once more, so a burst of posts costs one wake-up. The waker
// runs under the queue's lock: once set_waker() has replaced or cleared it, no
// call of the old one is running or will start, and whatever it reaches may go.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class RelayQueue {
public:
    void post(std::string message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        if (waker_ && !woken_) {
            woken_ = true;
            waker_();
        }
    }

    std::optional<std::string> take() {
        std::lock_guard lock(mutex_);
        if (messages_.empty()) {
            woken_ = false;
            return std::nullopt;
        }
        std::string m = std::move(messages_.front());
        messages_.pop_front();
        return m;
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return messages_.empty();
    }

    // Installs (or, with an empty function, removes) the waker. Messages that
    // are already waiting do not call it: the consumer drains them itself.
    void set_waker(std::function<void()> waker) {
        std::lock_guard lock(mutex_);
        waker_ = std::move(waker);
        woken_ = false;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> messages_;
    std::function<void()> waker_;
    bool woken_ = false;  // the waker has run and no take() has found the queue empty since
};
