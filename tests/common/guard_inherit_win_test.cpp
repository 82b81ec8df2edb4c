// The guard's socket is not inherited: a program that Tessly starts (the
// browser of the update check) must not keep the port bound once Tessly has
// ended, or the next start would be refused. The test binary plays three
// parts: the test, a "holder" (takes the guard, starts a child that inherits
// every inheritable handle, ends) and that "child" (waits to be ended).
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/single_instance.h"

namespace {

const char* role() {
    const char* r = std::getenv("TESSLY_GUARD_ROLE");
    return r ? r : "";
}

std::wstring own_path() {
    wchar_t path[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return path;
}

// Starts this binary again with only the part's own test, handles inherited.
PROCESS_INFORMATION start_part(const char* part) {
    SetEnvironmentVariableA("TESSLY_GUARD_ROLE", part);
    std::wstring command = L"\"" + own_path() + L"\" --gtest_filter=GuardInheritance.Part";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("TESSLY_GUARD_ROLE", nullptr);
    if (!started) pi.hProcess = nullptr;
    return pi;
}

}  // namespace

// Only does something when started as one of the parts.
TEST(GuardInheritance, Part) {
    if (std::string(role()) == "child") {
        Sleep(60000);
    } else if (std::string(role()) == "holder") {
        const int port = std::atoi(std::getenv("TESSLY_GUARD_PORT"));
        if (take_single_instance_guard(port, nullptr).outcome != GuardOutcome::acquired) ExitProcess(1);
        const PROCESS_INFORMATION child = start_part("child");
        // The child's id is the holder's exit code, for the test to end it.
        ExitProcess(child.hProcess ? child.dwProcessId : 1);
    }
}

TEST(GuardInheritance, AChildOfTheHolderDoesNotKeepThePort) {
    if (*role()) GTEST_SKIP();
    const int port = 20000 + static_cast<int>(GetCurrentProcessId() % 12000);
    SetEnvironmentVariableA("TESSLY_GUARD_PORT", std::to_string(port).c_str());
    const PROCESS_INFORMATION holder = start_part("holder");
    ASSERT_TRUE(holder.hProcess);
    ASSERT_EQ(WaitForSingleObject(holder.hProcess, 30000), WAIT_OBJECT_0);
    DWORD child_id = 0;
    GetExitCodeProcess(holder.hProcess, &child_id);
    ASSERT_GT(child_id, 1u) << "the holder could not take the guard or start its child";
    const HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child_id);
    ASSERT_TRUE(child);
    // The holder has ended, its child still runs: the port must be free.
    EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    const GuardResult next = take_single_instance_guard(port, nullptr);
    EXPECT_EQ(next.outcome, GuardOutcome::acquired) << next.error;
    TerminateProcess(child, 0);
    CloseHandle(child);
    CloseHandle(holder.hProcess);
    CloseHandle(holder.hThread);
}
