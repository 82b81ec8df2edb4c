// The guard's mutex under wine, through its seam, with real holders: this
// binary plays three parts, the test, a "holder" (takes the guard of a data
// folder, then either waits or starts a child that inherits every inheritable
// handle and ends) and that "child" (waits to be ended).
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/single_instance.h"

namespace {

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::wstring own_path() {
    wchar_t path[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    return path;
}

// Starts this binary again with only the part's own test, handles inherited.
PROCESS_INFORMATION start_part(const char* part, const std::string& data_dir, const char* then = "") {
    SetEnvironmentVariableA("TESSLY_GUARD_ROLE", part);
    SetEnvironmentVariableA("TESSLY_GUARD_DIR", data_dir.c_str());
    SetEnvironmentVariableA("TESSLY_GUARD_THEN", then);
    std::wstring command = L"\"" + own_path() + L"\" --gtest_filter=GuardInheritance.Part";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("TESSLY_GUARD_ROLE", nullptr);
    if (!started) pi.hProcess = nullptr;
    return pi;
}

std::string temp_folder(const char* name) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    // Wine hands out the same few process ids again and again: the clock
    // makes the folder new.
    const std::string dir =
        std::string(base) + name + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Ends a part that is still running when the test leaves, however it leaves.
struct Ended {
    HANDLE process;
    ~Ended() {
        if (!process) return;
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 30000);
    }
};

// True once `done` holds, within 30 s.
template <typename Pred>
bool within(Pred done) {
    for (int i = 0; i < 1500; ++i) {
        if (done()) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

// Only does something when started as one of the parts.
TEST(GuardInheritance, Part) {
    const std::string role = env("TESSLY_GUARD_ROLE");
    if (role == "child") {
        Sleep(60000);
    } else if (role == "holder") {
        if (take_single_instance_guard(env("TESSLY_GUARD_DIR")).outcome != GuardOutcome::acquired) ExitProcess(1);
        if (std::string(env("TESSLY_GUARD_THEN")) == "wait") {
            // Told by a file: a test that looked by taking the guard itself
            // would take it first.
            CloseHandle(CreateFileA((std::string(env("TESSLY_GUARD_DIR")) + "\\held").c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, 0, nullptr));
            Sleep(60000);
        }
        const PROCESS_INFORMATION child = start_part("child", env("TESSLY_GUARD_DIR"));
        // The child's id is the holder's exit code, for the test to end it.
        ExitProcess(child.hProcess ? child.dwProcessId : 1);
    }
}

TEST(GuardInheritance, OneTesslyPerDataFolderReleasedWhenTheHolderDies) {
    if (*env("TESSLY_GUARD_ROLE")) GTEST_SKIP();
    const std::string data = temp_folder("tessly-guard-");
    const std::string other = temp_folder("tessly-guard-other-");
    const PROCESS_INFORMATION holder = start_part("holder", data, "wait");
    ASSERT_TRUE(holder.hProcess);
    const Ended end_holder{holder.hProcess};
    const auto held = [&] { return GetFileAttributesA((data + "\\held").c_str()) != INVALID_FILE_ATTRIBUTES; };
    ASSERT_TRUE(within(held)) << "the holder never took the guard";
    EXPECT_EQ(take_single_instance_guard(data).outcome, GuardOutcome::held);
    struct Case {
        const char* what;
        ShowAnswer answer;
        int status;
        std::string output, refusal;
    };
    const Case cases[] = {
        {"the running one shows itself", ShowAnswer::shown, 0, "程序已经在运行了", ""},
        {"the running one does not answer", ShowAnswer::silent, 1, "", "没有响应"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StartVerdict verdict = judge_start(take_single_instance_guard(data), data, [&] { return c.answer; });
        EXPECT_FALSE(verdict.run);
        EXPECT_EQ(verdict.status, c.status);
        EXPECT_EQ(verdict.output, c.output);
        EXPECT_EQ(verdict.refusal.find(c.refusal) != std::string::npos, true) << verdict.refusal;
    }
    // Another data folder is another guard.
    EXPECT_EQ(take_single_instance_guard(other).outcome, GuardOutcome::acquired);
    // Killed, the holder lets the folder go.
    TerminateProcess(holder.hProcess, 9);
    WaitForSingleObject(holder.hProcess, 30000);
    const GuardResult after = take_single_instance_guard(data);
    EXPECT_EQ(after.outcome, GuardOutcome::acquired) << after.error;
}

TEST(GuardInheritance, AChildOfTheHolderDoesNotKeepTheGuard) {
    if (*env("TESSLY_GUARD_ROLE")) GTEST_SKIP();
    const std::string data = temp_folder("tessly-guard-inherit-");
    const PROCESS_INFORMATION holder = start_part("holder", data);
    ASSERT_TRUE(holder.hProcess);
    ASSERT_EQ(WaitForSingleObject(holder.hProcess, 30000), WAIT_OBJECT_0);
    DWORD child_id = 0;
    GetExitCodeProcess(holder.hProcess, &child_id);
    ASSERT_GT(child_id, 1u) << "the holder could not take the guard or start its child";
    const HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child_id);
    ASSERT_TRUE(child);
    const Ended end_child{child};
    // The holder has ended, its child still runs: the folder must be free.
    EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    const GuardResult next = take_single_instance_guard(data);
    EXPECT_EQ(next.outcome, GuardOutcome::acquired) << next.error;
    CloseHandle(holder.hProcess);
    CloseHandle(holder.hThread);
}

TEST(GuardInheritance, AFolderLockedFromAnotherSessionOrUserIsRefused) {
    if (*env("TESSLY_GUARD_ROLE")) GTEST_SKIP();
    const std::string data = temp_folder("tessly-guard-shared-");
    // What a Tessly of another user (whose mutex lives elsewhere) holds.
    const HANDLE other = CreateFileA((data + "\\tessly.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED whole{};
    ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole));
    int asked = 0;
    const GuardResult guard = take_single_instance_guard(data);
    const StartVerdict verdict = judge_start(guard, data, [&] {
        ++asked;
        return ShowAnswer::shown;
    });
    EXPECT_EQ(guard.outcome, GuardOutcome::held);
    EXPECT_FALSE(verdict.run);
    EXPECT_EQ(verdict.status, 1);
    EXPECT_NE(verdict.refusal.find("正被另一个用户或另一个会话的 Tessly 使用"), std::string::npos) << verdict.refusal;
    EXPECT_EQ(asked, 0);
    // Once the other Tessly has gone, the folder is free.
    CloseHandle(other);
    EXPECT_EQ(take_single_instance_guard(data).outcome, GuardOutcome::acquired);
}
