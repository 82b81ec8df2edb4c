#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <iostream>

#include "common/single_instance.h"
#include "common/single_instance_os.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";

std::string with_port(const std::string& address, int port) { return address + ":" + std::to_string(port); }

}  // namespace

std::optional<std::string> host_name_address() {
    std::string error;
    if (!guard_sockets_ready(error)) return std::nullopt;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return std::string(text);
}

GuardResult take_single_instance_guard(int port, const HostAddressLookup& lookup, const SocketBindCall& bind_call) {
    GuardResult result;
    // Loopback is there whatever the host name resolves to, at this start or
    // at any other: it alone makes the lock machine-wide.
    result.address = with_port(kLoopback, port);
    const GuardBind loopback = bind_guard(kLoopback, port, bind_call);
    if (loopback.status != GuardBind::bound) {
        result.outcome = loopback.status == GuardBind::in_use ? GuardOutcome::already_running : GuardOutcome::failed;
        result.error = loopback.error;
        return result;
    }
    const std::optional<std::string> host = lookup ? lookup() : std::nullopt;
    if (host && *host != kLoopback) {
        const GuardBind own = bind_guard(*host, port, bind_call);
        if (own.status == GuardBind::in_use) {
            // An instance that holds only the host's address (an older build).
            release_guard(loopback.handle);
            result.outcome = GuardOutcome::already_running;
            result.address = with_port(*host, port);
            result.error = own.error;
            return result;
        }
        // A name that resolves to an address not on this machine (a stale hosts
        // entry) must not keep the program from starting: loopback suffices.
        if (own.status == GuardBind::bound) result.address += ", " + with_port(*host, port);
    }
    result.outcome = GuardOutcome::acquired;
    return result;
}

int report_guard_refusal(const GuardResult& result) {
    if (result.outcome == GuardOutcome::already_running) {
        std::cout << "程序已经在运行了" << std::endl;
        return 0;
    }
    std::cerr << "Tessly: cannot take the single-instance guard on " << result.address << ": " << result.error
              << std::endl;
    return 1;
}
