// The single-instance guard through its seam: a real holder of the data folder
// (a child process, as another start would be) and the running Tessly's
// answer to the channel given by the test.
#include "common/single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// A process that holds the data folder's guard until it is ended: forked, as
// `uid` when given (root only), and reporting over a pipe once it holds it.
class Holder {
public:
    explicit Holder(const std::string& data_dir, uid_t uid = static_cast<uid_t>(-1)) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
            const char held = take_single_instance_guard(data_dir).outcome == GuardOutcome::acquired ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) _exit(3);
            for (;;) pause();
        }
        close(ready[1]);
        char held = 0;
        holding_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~Holder() { end(); }

    bool holding() const { return holding_; }
    pid_t pid() const { return pid_; }
    void stop() { kill(pid_, SIGSTOP); }
    // Killed (as by kill -9) and reaped: the system lets its lock go.
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

// Holds 127.0.0.1:60123, the port an older Tessly took, unless something else
// already does: either way the port is taken while the guard is tried.
struct PortTaken {
    PortTaken() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(60123);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) listen(fd, 1);
    }
    ~PortTaken() { close(fd); }
    int fd;
};

}  // namespace

TEST(SingleInstanceGuard, OneTesslyPerUserAndDataFolder) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        enum { nobody, same_user, other_user, stopped, dead, port } holder;
        ShowAnswer answer;  // what the running Tessly says to the channel
        bool run;
        int status;
        std::string output;
        std::string refusal;  // a piece of it
    };
    const Case cases[] = {
        {"nobody holds the folder", Case::nobody, ShowAnswer::unreachable, true, 0, "", ""},
        {"the same user's Tessly runs", Case::same_user, ShowAnswer::shown, false, 0, "程序已经在运行了", ""},
        {"another user's Tessly runs on the folder", Case::other_user, ShowAnswer::unreachable, false, 1, "",
         "正被另一个用户"},
        {"the holder is stopped (SIGSTOP)", Case::stopped, ShowAnswer::silent, false, 1, "", "没有响应"},
        {"the holder has no channel", Case::same_user, ShowAnswer::unreachable, false, 1, "", "无法联系"},
        {"the holder was killed (kill -9)", Case::dead, ShowAnswer::silent, true, 0, "", ""},
        {"another program holds port 60123", Case::port, ShowAnswer::silent, true, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.holder == Case::other_user && !root) {
            std::cout << "[ SKIPPED  ] " << c.what << ": needs root to run a holder as another user\n";
            continue;
        }
        TempDir data;
        // Another user's start must be able to create the lock file there.
        chmod(data.str().c_str(), 0777);
        std::unique_ptr<Holder> holder;
        std::unique_ptr<PortTaken> port;
        if (c.holder == Case::port) port = std::make_unique<PortTaken>();
        if (c.holder != Case::nobody && c.holder != Case::port) {
            holder = std::make_unique<Holder>(data.str(), c.holder == Case::other_user ? 65534 : -1);
            ASSERT_TRUE(holder->holding());
            if (c.holder == Case::stopped) holder->stop();
            if (c.holder == Case::dead) holder->end();
        }
        int asked = 0;
        const GuardResult guard = take_single_instance_guard(data.str());
        const StartVerdict verdict = judge_start(guard, data.str(), [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(verdict.run, c.run) << guard.error;
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.output, c.output);
        if (c.refusal.empty()) {
            EXPECT_EQ(verdict.refusal, "");
        } else {
            EXPECT_NE(verdict.refusal.find(c.refusal), std::string::npos) << verdict.refusal;
            EXPECT_NE(verdict.refusal.find(data.str()), std::string::npos) << verdict.refusal;
        }
        if (c.holder == Case::stopped) {
            EXPECT_NE(verdict.refusal.find("进程 " + std::to_string(holder->pid())), std::string::npos)
                << verdict.refusal;
        }
        // Another user's Tessly is never sent our request.
        EXPECT_EQ(asked, c.holder == Case::other_user || c.run ? 0 : 1);
        if (holder) holder->end();
    }
}

TEST(SingleInstanceGuard, ALockThatCannotBeTakenIsARefusalThatSaysWhy) {
    TempDir data;
    std::filesystem::create_directory(data.path() / "tessly.lock");
    const GuardResult guard = take_single_instance_guard(data.str());
    EXPECT_EQ(guard.outcome, GuardOutcome::failed);
    const StartVerdict verdict = judge_start(guard, data.str(), [] { return ShowAnswer::shown; });
    EXPECT_FALSE(verdict.run);
    EXPECT_NE(verdict.status, 0);
    EXPECT_EQ(verdict.output, "");
    EXPECT_NE(verdict.refusal.find("无法锁定数据文件夹 " + data.str()), std::string::npos) << verdict.refusal;
    EXPECT_NE(verdict.refusal.find(std::strerror(EISDIR)), std::string::npos) << verdict.refusal;
    // Nothing of what was there is lost.
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "tessly.lock"));
}

TEST(SingleInstanceGuard, EachDataFolderHasItsOwnGuard) {
    TempDir first, second;
    Holder holder(first.str());
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(take_single_instance_guard(first.str()).outcome, GuardOutcome::held);
    EXPECT_EQ(take_single_instance_guard(second.str()).outcome, GuardOutcome::acquired);
}

TEST(SingleInstanceGuard, AProgramStartedLaterDoesNotInheritTheLock) {
    TempDir data;
    ASSERT_EQ(take_single_instance_guard(data.str()).outcome, GuardOutcome::acquired);
    // The child shell looks for the lock file among its open descriptors.
    const std::string script = "! ls -l /proc/self/fd | grep -q " + data.file("tessly.lock");
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << std::strerror(errno);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock file is open in the child";
}
#endif

TEST(DataFolderKey, OneFolderOneKeyWhateverItsSpelling) {
    TempDir data;
    std::filesystem::create_directory(data.path() / "a");
    std::filesystem::create_directory(data.path() / "b");
    const std::string a = data.file("a");
    EXPECT_EQ(data_folder_key(a), data_folder_key(a + "/"));
    EXPECT_EQ(data_folder_key(a), data_folder_key(data.file("b") + "/../a"));
    EXPECT_NE(data_folder_key(a), data_folder_key(data.file("b")));
    EXPECT_EQ(data_folder_key(a).size(), 16u);
}
