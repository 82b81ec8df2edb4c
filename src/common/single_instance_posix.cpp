/*
 * Takes and releases the guard's address by binding a TCP socket that never listens; the open
 * descriptor is the lock, and it passes to the caller in the result.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/single_instance.h"
#include "common/single_instance_os.h"

bool guard_sockets_ready(std::string&) { return true; }

GuardBind bind_guard(const std::string& ipv4, int port, const SocketBindCall& call) {
    GuardBind result;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, ipv4.c_str(), &sa.sin_addr) != 1) {
        result.error = "not an IPv4 address: " + ipv4;
        return result;
    }
    // Close-on-exec keeps a program started from this one from inheriting the descriptor and
    // holding the port after this process ends.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    const int err = call ? call(fd, sa) : (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno);
    if (err != 0) {
        // The error number is already saved in err, so close() changing errno cannot alter the
        // status or text.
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
