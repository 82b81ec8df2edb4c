// The named pipe of the second start, under wine: only the fixed word, sent
// whole and closed within the time, shows the window; other clients are
// dropped and the pipe goes on serving.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/second_start.h"

namespace {

template <typename Pred>
bool wait_until(Pred pred, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A client of the pipe, waiting for it while it serves someone else.
HANDLE open_pipe(const std::string& channel) {
    for (int i = 0; i < 50; ++i) {
        const HANDLE h = CreateFileW(wide(channel).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(wide(channel).c_str(), 2000);
    }
    return INVALID_HANDLE_VALUE;
}

class SecondStartWin : public ::testing::Test {
protected:
    void SetUp() override {
        channel_ = second_start_channel() + "-test-" + std::to_string(GetCurrentProcessId());
        ASSERT_NE(channel_.find("\\\\.\\pipe\\Tessly-show-S-1-"), std::string::npos) << channel_;
        std::string error;
        listener_ = listen_for_second_start(
            channel_, [this] { ++shown_; }, error);
        ASSERT_TRUE(listener_) << error;
    }

    std::string channel_;
    std::unique_ptr<SecondStartListener> listener_;
    std::atomic<int> shown_{0};
};

}  // namespace

TEST_F(SecondStartWin, TheFixedWordShowsTheWindowOnce) {
    ASSERT_TRUE(ask_to_show(channel_));
    EXPECT_TRUE(wait_until([&] { return shown_ == 1; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(shown_, 1);
    // The name is taken: a second listener on it is refused.
    std::string error;
    EXPECT_FALSE(listen_for_second_start(
        channel_, [] {}, error));
}

TEST_F(SecondStartWin, AnythingElseIsIgnoredAndThePipeGoesOn) {
    struct Case {
        const char* name;
        std::string bytes;
        bool close_after;  // false: the client stays connected until dropped
    };
    const Case cases[] = {
        {"another word", "quit", true},       {"the word and more", "showw", true},
        {"part of the word", "sho", true},    {"the word, never closed", "show", false},
        {"nothing, never closed", "", false}, {"a megabyte", std::string(1 << 20, 's'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HANDLE pipe = open_pipe(channel_);
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
        // Written from a thread of its own: a write the listener never reads
        // whole blocks until the listener drops the client.
        std::atomic<bool> write_ended{false};
        std::thread writer([&] {
            DWORD written = 0;
            if (!c.bytes.empty())
                WriteFile(pipe, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &written, nullptr);
            write_ended = true;
        });
        EXPECT_TRUE(wait_until([&] { return write_ended.load(); }, kShowRequestTimeoutMs + 5000));
        writer.join();
        if (!c.close_after) {
            // Dropped within the read time-out: then even an empty write fails.
            EXPECT_TRUE(wait_until(
                [&] {
                    DWORD written = 0;
                    return !WriteFile(pipe, "", 0, &written, nullptr);
                },
                kShowRequestTimeoutMs + 3000));
        }
        CloseHandle(pipe);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(shown_, 0);
    }
    ASSERT_TRUE(ask_to_show(channel_));
    EXPECT_TRUE(wait_until([&] { return shown_ == 1; }, 5000));
}

TEST(SecondStartWinClient, NobodyListeningIsNoDelivery) {
    EXPECT_FALSE(ask_to_show(second_start_channel() + "-nobody"));
    EXPECT_FALSE(ask_to_show(""));
}
