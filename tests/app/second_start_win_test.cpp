// The named pipe of the second start, under wine: only the fixed word, sent as
// one message, shows the window and is answered; other clients are dropped,
// idle ones never hold up a real second start, and the pipe goes on serving.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// A client of the pipe.
HANDLE open_pipe(const std::string& channel) {
    for (int i = 0; i < 50; ++i) {
        const HANDLE h =
            CreateFileW(wide(channel).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(wide(channel).c_str(), 2000);
    }
    return INVALID_HANDLE_VALUE;
}

class SecondStartWin : public ::testing::Test {
protected:
    void SetUp() override {
        channel_ = second_start_channel("C:\\tessly-test-" + std::to_string(GetCurrentProcessId())).name;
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

TEST_F(SecondStartWin, TheFixedWordShowsTheWindowOnceAndIsAnswered) {
    EXPECT_EQ(ask_to_show(channel_), ShowAnswer::shown);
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
        std::vector<std::string> messages;
        int clients;       // how many such clients at once
        bool close_after;  // false: the client stays connected until dropped
    };
    const Case cases[] = {
        {"another word", {"quit"}, 1, true},     {"the word and more", {"showw"}, 1, true},
        {"part of the word", {"sho"}, 1, true},  {"the word in two messages", {"sh", "ow"}, 1, false},
        {"nothing, never closed", {}, 1, false}, {"a megabyte", {std::string(1 << 20, 's')}, 1, false},
        {"100 idle clients", {}, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HANDLE> pipes;
        for (int i = 0; i < c.clients; ++i) {
            const HANDLE pipe = open_pipe(channel_);
            ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
            pipes.push_back(pipe);
            if (c.messages.empty()) continue;
            // Written from a thread of its own: a write the listener never
            // reads whole blocks until the listener drops the client.
            std::atomic<bool> write_ended{false};
            std::thread writer([&] {
                for (const std::string& m : c.messages) {
                    DWORD written = 0;
                    if (!WriteFile(pipe, m.data(), static_cast<DWORD>(m.size()), &written, nullptr)) break;
                }
                write_ended = true;
            });
            EXPECT_TRUE(wait_until([&] { return write_ended.load(); }, kShowRequestTimeoutMs + 5000));
            writer.join();
        }
        if (c.clients > 1) {
            // A real second start among them is shown at once, not after them.
            EXPECT_EQ(ask_to_show(channel_), ShowAnswer::shown);
        }
        for (HANDLE pipe : pipes) {
            if (!c.close_after) {
                // Dropped within the read time-out: then the pipe is broken
                // (looked at without writing, which could block).
                EXPECT_TRUE(wait_until([&] { return !PeekNamedPipe(pipe, nullptr, 0, nullptr, nullptr, nullptr); },
                                       kShowRequestTimeoutMs + 5000));
            }
            CloseHandle(pipe);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(shown_, c.clients > 1 ? 1 : 0);
        shown_ = 0;
    }
    EXPECT_EQ(ask_to_show(channel_), ShowAnswer::shown);
    EXPECT_TRUE(wait_until([&] { return shown_ == 1; }, 5000));
}

TEST_F(SecondStartWin, AListenerThatNeverAnswersIsSilent) {
    // A pipe instance that takes its client and never reads: a suspended Tessly.
    const std::string name = channel_ + "-suspended";
    const HANDLE pipe = CreateNamedPipeW(wide(name).c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 16, 16, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ask_to_show(name), ShowAnswer::silent);
    CloseHandle(pipe);
}

TEST(SecondStartWinClient, NobodyListeningIsUnreachable) {
    EXPECT_EQ(ask_to_show(second_start_channel("C:\\nobody").name + "-nobody"), ShowAnswer::unreachable);
    EXPECT_EQ(ask_to_show(""), ShowAnswer::unreachable);
}

TEST(SecondStartWinClient, OneChannelPerDataFolder) {
    EXPECT_NE(second_start_channel("C:\\a").name, second_start_channel("C:\\b").name);
    EXPECT_EQ(second_start_channel("C:\\A").name, second_start_channel("c:\\a").name);
}
