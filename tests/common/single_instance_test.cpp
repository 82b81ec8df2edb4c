#include "common/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;
#endif

#include "common/single_instance_os.h"

namespace {

// Ports below the ephemeral ranges (32768-60999 on Linux, 49152-65535 on
// Windows): the kernel never hands these to an outgoing connection, so one
// found free stays free between the check and the test's own bind. Guards
// taken stay bound until the test process ends, so every case takes a new one.
int draw_port() {
    static const bool seeded = (std::srand(static_cast<unsigned>(std::time(nullptr))), true);
    (void)seeded;
    return 20000 + std::rand() % 12000;
}

// A port that nothing holds on either test address at the moment.
int unused_port() {
    for (int draw = 0; draw < 1000; ++draw) {
        const int port = draw_port();
        const GuardBind a = bind_guard("127.0.0.1", port);
        const GuardBind b = bind_guard("127.0.1.1", port);
        release_guard(a.handle);
        release_guard(b.handle);
        if (a.status == GuardBind::bound && b.status == GuardBind::bound) return port;
    }
    throw std::runtime_error("no free port on 127.0.0.1 and 127.0.1.1 in 1,000 draws");
}

HostAddressLookup resolves_to(std::optional<std::string> address) {
    return [address] { return address; };
}

const std::optional<std::string> kUnresolved;

}  // namespace

TEST(SingleInstanceGuard, ASecondBindOnTheSamePortMeansAlreadyRunning) {
    const int port = unused_port();
    const GuardResult first = take_single_instance_guard(port);
    ASSERT_EQ(first.outcome, GuardOutcome::acquired) << first.error;
    const GuardResult second = take_single_instance_guard(port);
    EXPECT_EQ(second.outcome, GuardOutcome::already_running) << second.error;
}

TEST(SingleInstanceGuard, OneLockWhateverTheHostNameResolvesToAtEitherStart) {
    struct Case {
        const char* what;
        std::optional<std::string> first, second;
    };
    const Case cases[] = {
        {"unresolved, then resolved", kUnresolved, "127.0.1.1"},
        {"resolved, then unresolved", "127.0.1.1", kUnresolved},
        {"resolved to two other addresses", "127.0.1.1", "127.0.2.1"},
        {"the same address both times", "127.0.1.1", "127.0.1.1"},
        {"unresolved both times", kUnresolved, kUnresolved},
        {"loopback itself, then another", "127.0.0.1", "127.0.1.1"},
        {"not on this machine, then unresolved", "192.0.2.1", kUnresolved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int port = unused_port();
        const GuardResult first = take_single_instance_guard(port, resolves_to(c.first));
        ASSERT_EQ(first.outcome, GuardOutcome::acquired) << first.error;
        const GuardResult second = take_single_instance_guard(port, resolves_to(c.second));
        EXPECT_EQ(second.outcome, GuardOutcome::already_running) << second.address << ": " << second.error;
    }
}

TEST(SingleInstanceGuard, NameResolutionNeverKeepsTheProgramFromStarting) {
    struct Case {
        const char* what;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"an address not on this machine (a stale hosts entry)", "192.0.2.1"},
        {"an answer that is no IPv4 address", "no such address"},
        {"no answer", kUnresolved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GuardResult guard = take_single_instance_guard(unused_port(), resolves_to(c.host));
        EXPECT_EQ(guard.outcome, GuardOutcome::acquired) << guard.address << ": " << guard.error;
    }
}

TEST(SingleInstanceGuard, AnInstanceHoldingOnlyTheHostAddressIsSeenAndNothingIsKept) {
    const int port = unused_port();
    const GuardBind older = bind_guard("127.0.1.1", port);
    ASSERT_EQ(older.status, GuardBind::bound) << older.error;
    const GuardResult refused = take_single_instance_guard(port, resolves_to("127.0.1.1"));
    EXPECT_EQ(refused.outcome, GuardOutcome::already_running) << refused.error;
    EXPECT_EQ(refused.address, "127.0.1.1:" + std::to_string(port));
    // The refused start let its loopback bind go again.
    release_guard(older.handle);
    const GuardResult later = take_single_instance_guard(port, resolves_to(kUnresolved));
    EXPECT_EQ(later.outcome, GuardOutcome::acquired) << later.error;
}

TEST(SingleInstanceGuard, OnlyAddressInUseIsReportedAsAlreadyRunning) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(report_guard_refusal({GuardOutcome::already_running, "127.0.0.1:60123", "in use"}), 0);
    EXPECT_EQ(report_guard_refusal({GuardOutcome::failed, "127.0.0.1:60123", "Permission denied"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "程序已经在运行了\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Permission denied"), std::string::npos);
}

TEST(SingleInstanceGuard, OnlyAnAddressInUseMeansAnotherInstance) {
#ifdef _WIN32
    // Another process's exclusive bind is refused with WSAEACCES.
    const int in_use[] = {WSAEADDRINUSE, WSAEACCES};
    const int other[] = {WSAEADDRNOTAVAIL, WSAENOBUFS, WSAEINVAL};
#else
    const int in_use[] = {EADDRINUSE};
    const int other[] = {EACCES, EADDRNOTAVAIL, ENOBUFS, EINVAL};
#endif
    struct Case {
        int error;
        GuardOutcome want;
    };
    std::vector<Case> cases;
    for (int e : in_use) cases.push_back({e, GuardOutcome::already_running});
    for (int e : other) cases.push_back({e, GuardOutcome::failed});
    for (const Case& c : cases) {
        SCOPED_TRACE("bind refused with error " + std::to_string(c.error));
        const SocketBindCall refuse = [&](std::intptr_t, const sockaddr_in&) { return c.error; };
        const GuardResult guard = take_single_instance_guard(unused_port(), resolves_to(kUnresolved), refuse);
        EXPECT_EQ(guard.outcome, c.want) << guard.error;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int exit_code = report_guard_refusal(guard);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.want == GuardOutcome::already_running) {
            EXPECT_EQ(exit_code, 0);
            EXPECT_EQ(out, "程序已经在运行了\n");
        } else {
            // A failed start, with the system's reason, never the message of a
            // second instance.
            EXPECT_EQ(exit_code, 1);
            EXPECT_EQ(out, "");
            EXPECT_NE(err.find("cannot take the single-instance guard on 127.0.0.1:"), std::string::npos) << err;
            EXPECT_FALSE(guard.error.empty());
            EXPECT_NE(err.find(guard.error), std::string::npos) << err;
        }
    }
}

#ifndef _WIN32
TEST(SingleInstanceGuard, AProgramStartedLaterDoesNotInheritTheSocket) {
    const GuardBind guard = bind_guard("127.0.0.1", unused_port());
    ASSERT_EQ(guard.status, GuardBind::bound) << guard.error;
    // The child shell looks for the descriptor in its own table.
    const std::string script = "test ! -e /proc/self/fd/" + std::to_string(guard.handle);
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << std::strerror(errno);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "descriptor " << guard.handle << " is open in the child";
    release_guard(guard.handle);
}
#endif
