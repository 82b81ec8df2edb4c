#include <winsock2.h>
#include <ws2tcpip.h>

#include <optional>

#include "common/single_instance.h"

namespace {

std::string wsa_message(int code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(code), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = text ? text : ("error " + std::to_string(code));
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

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
    WSADATA wsa;
    if (const int rc = WSAStartup(MAKEWORD(2, 2), &wsa); rc != 0) {
        result.error = wsa_message(rc);
        return result;
    }
    in_addr addr{};
    if (auto resolved = host_address())
        addr = *resolved;
    else
        addr.s_addr = htonl(INADDR_LOOPBACK);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, text, sizeof text);
    result.address = std::string(text) + ":" + std::to_string(port);

    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        result.error = wsa_message(WSAGetLastError());
        return result;
    }
    // Without SO_EXCLUSIVEADDRUSE another process could still take the port
    // with SO_REUSEADDR; the guard must be exclusive.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<u_short>(port));
    sa.sin_addr = addr;
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR) {
        const int err = WSAGetLastError();
        closesocket(s);
        result.outcome =
            (err == WSAEADDRINUSE || err == WSAEACCES) ? GuardOutcome::already_running : GuardOutcome::failed;
        result.error = wsa_message(err);
        return result;
    }
    // Kept open for the life of the process.
    result.outcome = GuardOutcome::acquired;
    return result;
}
