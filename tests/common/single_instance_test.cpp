#include "common/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {
// A port of our own, so the test never meets a running Tessly.
int test_port() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return 40000 + std::rand() % 20000;
}
}  // namespace

TEST(SingleInstanceGuard, ASecondBindOnTheSamePortMeansAlreadyRunning) {
    const int port = test_port();
    const GuardResult first = take_single_instance_guard(port);
    ASSERT_EQ(first.outcome, GuardOutcome::acquired) << first.error;
    const GuardResult second = take_single_instance_guard(port);
    EXPECT_EQ(second.outcome, GuardOutcome::already_running) << second.error;
    EXPECT_EQ(second.address, first.address);
}

TEST(SingleInstanceGuard, OnlyAddressInUseIsReportedAsAlreadyRunning) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(report_guard_refusal({GuardOutcome::already_running, "127.0.0.1:60123", "in use"}), 0);
    EXPECT_EQ(report_guard_refusal({GuardOutcome::failed, "127.0.0.1:60123", "Permission denied"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "程序已经在运行了\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Permission denied"), std::string::npos);
}
