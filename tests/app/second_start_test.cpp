// The running side of the second start's channel, fed by raw clients: only the
// fixed word, sent whole and closed within the time, shows the window; every
// other client is dropped and the channel goes on serving.
#include "app/second_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace {

// A client socket connected to `path`, non-blocking; -1 when it cannot connect.
int connect_to(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

// True once the listener has closed its end of `fd`.
bool dropped(int fd) {
    char byte;
    const ssize_t n = recv(fd, &byte, 1, 0);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

class SecondStart : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        listener_ = listen_for_second_start(
            channel_, [this] { ++shown_; }, error);
        ASSERT_TRUE(listener_) << error;
    }

    // A good request after anything else still shows the window.
    void expect_still_served() {
        const int before = shown_;
        ASSERT_TRUE(ask_to_show(channel_));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown_ == before + 1; }, 5000));
    }

    TempDir runtime_;
    std::string channel_ = runtime_.file("tessly-show");
    std::unique_ptr<SecondStartListener> listener_;
    int shown_ = 0;
};

}  // namespace

TEST_F(SecondStart, TheFixedWordShowsTheWindowOnce) {
    ASSERT_TRUE(ask_to_show(channel_));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown_ == 1; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(shown_, 1);
    // Only this user may connect.
    struct stat st {};
    ASSERT_EQ(stat(channel_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST_F(SecondStart, AnythingElseIsIgnoredAndTheChannelGoesOn) {
    struct Case {
        const char* name;
        std::string bytes;
        bool close_after;  // false: the client stays connected
    };
    const Case cases[] = {
        {"another word", "quit", true},       {"the word and more", "showw", true},
        {"part of the word", "sho", true},    {"the word, never closed", "show", false},
        {"nothing, never closed", "", false}, {"a megabyte", std::string(1 << 20, 's'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = connect_to(channel_);
        ASSERT_GE(fd, 0);
        size_t sent = 0;
        while (sent < c.bytes.size()) {
            const ssize_t n = send(fd, c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;  // the listener stopped reading, or dropped us
            sent += static_cast<size_t>(n);
        }
        if (c.close_after) {
            close(fd);
            QTest::qWait(300);
        } else {
            // Dropped within the read time-out, whatever was sent.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dropped(fd); }, kShowRequestTimeoutMs + 3000));
            close(fd);
        }
        EXPECT_EQ(shown_, 0);
    }
    expect_still_served();
}

TEST(SecondStartClient, NobodyListeningIsNoDelivery) {
    TempDir runtime;
    EXPECT_FALSE(ask_to_show(runtime.file("tessly-show")));
    EXPECT_FALSE(ask_to_show(""));
}
