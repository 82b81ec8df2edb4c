#pragma once
// A thread-safe first-in first-out queue of short text messages: any number of
// producers (worker threads), one consumer (a window's relay on the GUI thread).
// Held by shared_ptr so that a worker may still post after its window is gone.

#include <deque>
#include <mutex>
#include <optional>
#include <string>

class RelayQueue {
public:
    void post(std::string message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }

    std::optional<std::string> take() {
        std::lock_guard lock(mutex_);
        if (messages_.empty()) return std::nullopt;
        std::string m = std::move(messages_.front());
        messages_.pop_front();
        return m;
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return messages_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> messages_;
};
