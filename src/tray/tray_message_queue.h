#pragma once
// The hidden window's message queue where the shell has none to lend: any thread
// posts, the tray thread waits for the next message the way GetMessage does.
// Hold it by shared_ptr so that a late poster (a click on the GUI thread) never
// outlives it, and keep it on the heap: the tray thread may still be waiting on
// it when the process ends.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

struct TrayMessage {
    unsigned msg = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
};

class TrayMessageQueue {
public:
    void post(const TrayMessage& message) {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
        }
        cv_.notify_one();
    }

    // Like PostQuitMessage: the wait ends once the messages posted before are taken.
    void post_quit() {
        {
            std::lock_guard lock(mutex_);
            quit_at_ = messages_.size();
            quit_ = true;
        }
        cv_.notify_one();
    }

    // Blocks until a message arrives; false when the quit message is next.
    bool get(TrayMessage& out) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return quit_ || !messages_.empty(); });
        if (quit_ && quit_at_ == 0) return false;
        out = messages_.front();
        messages_.pop_front();
        if (quit_) --quit_at_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<TrayMessage> messages_;
    bool quit_ = false;
    std::size_t quit_at_ = 0;  // messages still ahead of the quit message
};
