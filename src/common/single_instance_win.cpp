#include <windows.h>

#include "common/single_instance.h"
#include "common/win_text.h"

GuardResult take_single_instance_guard(const std::string& data_dir) {
    GuardResult result;
    const std::string sid = process_sid(GetCurrentProcess());
    if (sid.empty()) {
        result.error = "the user's SID cannot be read: " + windows_error_text(GetLastError());
        return result;
    }
    // Local\: this session's namespace, where no other session can take the
    // name first; the SID and the folder make it this user's and this folder's.
    result.lock = "Local\\Tessly-" + sid + "-" + data_folder_key(data_dir);
    const std::wstring name(result.lock.begin(), result.lock.end());
    // Not inheritable (no security attributes): a program Tessly starts must
    // not keep the mutex once Tessly has ended.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) {
        const DWORD code = GetLastError();
        // A mutex of that name that this user may not open: not ours to use.
        result.error = windows_error_text(code);
        return result;
    }
    // Ownership, not mere existence, marks the holder: a start that only
    // opened the name to look is never mistaken for one, and the mutex of a
    // process that died is handed on as abandoned. The owning thread is the
    // GUI thread, which lives as long as the process.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        // The mutex keeps out this user's other starts in this session; a
        // lock on a file in the folder keeps out everyone else's (another
        // user's, another session's, another machine's on a shared folder).
        const std::string file = data_dir + "\\tessly.lock";
        const HANDLE lock = CreateFileW(wide_from_utf8(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED whole{};
        if (lock != INVALID_HANDLE_VALUE &&
            LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            result.outcome = GuardOutcome::acquired;  // both handles stay open until the process ends
            return result;
        }
        const DWORD code = GetLastError();
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        if (code == ERROR_LOCK_VIOLATION) {
            result.outcome = GuardOutcome::held;
            result.holder_is_us = false;
        } else {
            result.lock = file;
            result.error = windows_error_text(code);
        }
        return result;
    }
    CloseHandle(mutex);
    if (waited == WAIT_TIMEOUT) {
        result.outcome = GuardOutcome::held;
    } else {
        result.error = windows_error_text(GetLastError());
    }
    return result;
}
