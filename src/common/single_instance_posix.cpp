#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/single_instance.h"

namespace {

// The IPv4 address the host name resolves to, if it can be read and resolved.
std::optional<in_addr> host_address() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    const in_addr addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return addr;
}

}  // namespace

GuardResult take_single_instance_guard(int port) {
    GuardResult result;
    in_addr addr{};
    if (auto resolved = host_address())
        addr = *resolved;
    else
        addr.s_addr = htonl(INADDR_LOOPBACK);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, text, sizeof text);
    result.address = std::string(text) + ":" + std::to_string(port);

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr = addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        const int err = errno;
        close(fd);
        result.outcome = err == EADDRINUSE ? GuardOutcome::already_running : GuardOutcome::failed;
        result.error = std::strerror(err);
        return result;
    }
    // The descriptor stays open for the life of the process: holding the bind
    // is what marks this instance as running.
    result.outcome = GuardOutcome::acquired;
    return result;
}
