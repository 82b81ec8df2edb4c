#include "common/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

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
    for (;;) {
        const int port = draw_port();
        const GuardBind a = bind_guard("127.0.0.1", port);
        const GuardBind b = bind_guard("127.0.1.1", port);
        release_guard(a.handle);
        release_guard(b.handle);
        if (a.status == GuardBind::bound && b.status == GuardBind::bound) return port;
    }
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
