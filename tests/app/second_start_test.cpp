// The second start's channel, fed by raw clients: only the fixed word, sent
// whole before the client shuts its side, shows the window and is answered;
// every other client is dropped, idle ones never hold up a real second start,
// and the channel goes on serving. The channel's folder and its place are
// used only when they are this user's own.
#include "app/second_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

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

// ask_to_show from a thread of its own while this thread's event loop serves
// the listener; the answer, or nothing when it never came.
std::optional<ShowAnswer> ask_while_serving(const std::string& channel) {
    std::future<ShowAnswer> answer = std::async(std::launch::async, [channel] { return ask_to_show(channel); });
    if (!QTest::qWaitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                         kShowAnswerTimeoutMs + 10000))
        return std::nullopt;
    return answer.get();
}

class SecondStart : public ::testing::Test {
protected:
    void listen() {
        std::string error;
        listener_ = listen_for_second_start(
            channel_, [this] { ++shown_; }, error);
        ASSERT_TRUE(listener_) << error;
    }
    void SetUp() override { listen(); }

    // A good request after anything else still shows the window.
    void expect_still_served() {
        const int before = shown_;
        EXPECT_EQ(ask_while_serving(channel_), ShowAnswer::shown);
        EXPECT_EQ(shown_, before + 1);
    }

    TempDir runtime_;
    std::string channel_ = runtime_.file("tessly-show");
    std::unique_ptr<SecondStartListener> listener_;
    int shown_ = 0;
};

}  // namespace

TEST_F(SecondStart, TheFixedWordShowsTheWindowOnceAndIsAnswered) {
    EXPECT_EQ(ask_while_serving(channel_), ShowAnswer::shown);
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
        int clients;       // how many such clients at once
        bool close_after;  // false: the client stays connected
    };
    const Case cases[] = {
        {"another word", "quit", 1, true},       {"the word and more", "showw", 1, true},
        {"part of the word", "sho", 1, true},    {"the word, never ended", "show", 1, false},
        {"nothing, never closed", "", 1, false}, {"a megabyte", std::string(1 << 20, 's'), 1, false},
        {"100 idle clients", "", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> fds;
        for (int i = 0; i < c.clients; ++i) {
            const int fd = connect_to(channel_);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            fds.push_back(fd);
            size_t sent = 0;
            while (sent < c.bytes.size()) {
                const ssize_t n = send(fd, c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;  // the listener stopped reading, or dropped us
                sent += static_cast<size_t>(n);
            }
        }
        if (c.clients > 1) {
            // A real second start among them is shown at once, not after them.
            expect_still_served();
        }
        for (int fd : fds) {
            if (c.close_after) {
                close(fd);
                continue;
            }
            // Dropped within the read time-out, whatever was sent.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dropped(fd); }, kShowRequestTimeoutMs + 5000));
            close(fd);
        }
        QTest::qWait(100);
        EXPECT_EQ(shown_, c.clients > 1 ? 1 : 0);
        shown_ = 0;
    }
    expect_still_served();
}

TEST_F(SecondStart, WhatLiesWhereTheChannelGoesIsKeptUnlessItIsOurEndedSocket) {
    listener_.reset();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool listens;  // the channel opens (the thing there replaced)
    };
    const auto socket_file = [](const std::string& path, uid_t owner) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);  // what a crash leaves behind
        if (owner != geteuid()) {
            ASSERT_EQ(lchown(path.c_str(), owner, owner), 0);
        }
    };
    std::vector<Case> cases = {
        {"our socket left by a crash", [&](const std::string& p) { socket_file(p, geteuid()); }, true},
        {"a regular file", [](const std::string& p) { std::ofstream(p) << "notes"; }, false},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
        {"a symbolic link", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }, false},
    };
    if (geteuid() == 0) {
        cases.push_back({"another user's socket", [&](const std::string& p) { socket_file(p, 65534); }, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir runtime;
        const std::string place = runtime.file("tessly-show");
        c.make(place);
        struct stat before {};
        ASSERT_EQ(lstat(place.c_str(), &before), 0);
        std::string error;
        auto listener = listen_for_second_start(
            place, [this] { ++shown_; }, error);
        EXPECT_EQ(listener != nullptr, c.listens) << error;
        struct stat after {};
        ASSERT_EQ(lstat(place.c_str(), &after), 0);
        if (c.listens) {
            EXPECT_EQ(ask_while_serving(place), ShowAnswer::shown);
        } else {
            EXPECT_NE(error.find("is not Tessly's socket: left as it is"), std::string::npos) << error;
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            if (S_ISREG(before.st_mode)) {
                EXPECT_EQ(read_file(place), "notes");
            }
        }
    }
}

TEST(SecondStartClient, NobodyListeningIsUnreachableAndAListenerThatNeverAnswersIsSilent) {
    TempDir runtime;
    EXPECT_EQ(ask_to_show(runtime.file("tessly-show")), ShowAnswer::unreachable);
    EXPECT_EQ(ask_to_show(""), ShowAnswer::unreachable);
    std::ofstream(runtime.file("a-file")) << "x";
    EXPECT_EQ(ask_to_show(runtime.file("a-file")), ShowAnswer::unreachable);
    // A listener that takes connections and never reads them: a stopped Tessly.
    const std::string path = runtime.file("stopped");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_EQ(ask_to_show(path), ShowAnswer::silent);
    close(fd);
}

// Another user's listener where ours should be (a runtime folder open to
// others) answers every request: our start must not take its word, nor send
// it anything.
TEST(SecondStartClient, AListenerOfAnotherUserIsNeverAsked) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    TempDir runtime;
    chmod(runtime.str().c_str(), 0777);
    const std::string path = runtime.file("tessly-show");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
            _exit(3);
        chmod(path.c_str(), 0777);
        if (write(ready[1], "y", 1) != 1) _exit(4);
        for (;;) {
            const int client = accept(fd, nullptr, nullptr);
            if (client < 0) continue;
            [[maybe_unused]] const ssize_t sent = send(client, kShownAnswer, sizeof kShownAnswer - 1, MSG_NOSIGNAL);
            close(client);
        }
    }
    close(ready[1]);
    char byte = 0;
    const bool listening = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    EXPECT_TRUE(listening);
    if (listening) {
        EXPECT_EQ(ask_to_show(path), ShowAnswer::unreachable);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(SecondStartChannel, TheFolderIsUsedOnlyWhenItIsTheUsersAlone) {
    const unsigned me = geteuid();
    TempDir base;
    const std::string fallback = base.file("tessly-" + std::to_string(me));
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> runtime;  // null: unset
        unsigned uid;
        bool runtime_used;
        std::string note;  // a piece of it
    };
    const auto mode = [](mode_t m) {
        return [m](const TempDir& d) {
            chmod(d.str().c_str(), m);
            return d.str();
        };
    };
    const Case cases[] = {
        {"the user's own, 0700", mode(0700), me, true, ""},
        {"unset", nullptr, me, false, "XDG_RUNTIME_DIR is not set"},
        {"someone else's", mode(0700), me + 1, false, "belongs to another user"},
        {"world-writable", mode(0777), me, false, "may be written by other users"},
        {"group-writable", mode(0770), me, false, "may be written by other users"},
        {"relative", [](const TempDir&) { return std::string("run/user"); }, me, false, "not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir runtime;
        const std::string dir = c.runtime ? c.runtime(runtime) : std::string();
        const ChannelFolder folder = channel_folder(c.runtime ? dir.c_str() : nullptr, c.uid, base.str());
        EXPECT_EQ(folder.dir, c.runtime_used ? dir : (c.uid == me ? fallback : std::string()));
        if (c.note.empty()) {
            EXPECT_EQ(folder.note, "");
        } else {
            EXPECT_NE(folder.note.find(c.note), std::string::npos) << folder.note;
        }
        chmod(runtime.str().c_str(), 0700);
    }
    // The fallback, made for the user alone.
    struct stat st {};
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Opened to others afterwards, it is not used either.
    chmod(fallback.c_str(), 0755);
    const ChannelFolder open = channel_folder(nullptr, me, base.str());
    EXPECT_EQ(open.dir, "");
    EXPECT_NE(open.note.find("may be entered by other users"), std::string::npos) << open.note;
}

TEST(SecondStartChannel, OneChannelPerDataFolder) {
    TempDir a, b;
    EXPECT_NE(second_start_channel(a.str()).name, second_start_channel(b.str()).name);
    EXPECT_EQ(second_start_channel(a.str()).name, second_start_channel(a.str() + "/").name);
}
