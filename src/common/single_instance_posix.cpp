#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/single_instance.h"
#include "common/single_instance_os.h"

std::optional<std::string> host_name_address() {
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

GuardBind bind_guard(const std::string& ipv4, int port) {
    GuardBind result;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, ipv4.c_str(), &sa.sin_addr) != 1) {
        result.error = "not an IPv4 address: " + ipv4;
        return result;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        const int err = errno;
        close(fd);
        result.status = err == EADDRINUSE ? GuardBind::in_use : GuardBind::unavailable;
        result.error = std::strerror(err);
        return result;
    }
    result.status = GuardBind::bound;
    result.handle = fd;
    return result;
}

void release_guard(std::intptr_t handle) {
    if (handle >= 0) close(static_cast<int>(handle));
}
