#pragma once
// The single-instance guard: a TCP socket bound (never listening) to the
// address of this machine's host name, port 60123, for the life of the process.
// Only "address already in use" means another instance runs; when the host name
// cannot be read or resolved the loopback address is bound instead.

#include <string>

inline constexpr int kGuardPort = 60123;

enum class GuardOutcome {
    acquired,         // this process now holds the bind
    already_running,  // another process holds it
    failed,           // anything else; `error` says what
};

struct GuardResult {
    GuardOutcome outcome = GuardOutcome::failed;
    std::string address;  // the address that was bound or tried
    std::string error;
};

// Binds and keeps the socket open until the process ends (it is deliberately
// never closed). `port` is a parameter for tests only.
GuardResult take_single_instance_guard(int port = kGuardPort);

// Wraps an entry function: runs it only when the guard is acquired. On
// already_running prints "程序已经在运行了" and returns 0; on failed reports
// the error on standard error and returns 1.
template <typename Entry, typename... Args>
int just_one_instance(Entry&& entry, Args&&... args);

int report_guard_refusal(const GuardResult& result);

template <typename Entry, typename... Args>
int just_one_instance(Entry&& entry, Args&&... args) {
    const GuardResult guard = take_single_instance_guard();
    if (guard.outcome != GuardOutcome::acquired) return report_guard_refusal(guard);
    return entry(std::forward<Args>(args)...);
}
