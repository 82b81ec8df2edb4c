#pragma once
// The single-instance guard: TCP port 60123 held by a socket that is bound but
// never listens, for the life of the process. The loopback address is always
// held, so the lock is one for the whole machine whatever the host name
// resolves to; the host name's own address is held too where it can be bound,
// so an instance that holds only that address is also seen. Only "address
// already in use" means another instance runs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct sockaddr_in;

inline constexpr int kGuardPort = 60123;

enum class GuardOutcome {
    acquired,         // this process now holds the bind
    already_running,  // another process holds it
    failed,           // anything else; `error` says what
};

struct GuardResult {
    GuardOutcome outcome = GuardOutcome::failed;
    std::string address;  // the addresses bound, or the one that was refused
    std::string error;
};

// The IPv4 address (dotted) the machine's host name resolves to, or nothing
// when the name cannot be read or resolved.
using HostAddressLookup = std::function<std::optional<std::string>()>;
std::optional<std::string> host_name_address();

// The system's bind of a new socket to an address, as tests see it: gives 0 or
// the system's error number (errno; WSAGetLastError() on Windows).
using SocketBindCall = std::function<int(std::intptr_t socket, const sockaddr_in& address)>;

// Binds and keeps the sockets open until the process ends (they are
// deliberately never closed). `port`, `lookup` and `bind_call` (empty: the
// system's bind) are parameters for tests only.
GuardResult take_single_instance_guard(int port = kGuardPort, const HostAddressLookup& lookup = host_name_address,
                                       const SocketBindCall& bind_call = {});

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
