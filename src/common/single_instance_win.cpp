#include <winsock2.h>
#include <ws2tcpip.h>

#include "common/single_instance.h"
#include "common/single_instance_os.h"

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

// Winsock is started once and never cleaned up: the guard's sockets live as
// long as the process.
bool winsock_ready(std::string& error) {
    static const int rc = [] {
        WSADATA wsa;
        return WSAStartup(MAKEWORD(2, 2), &wsa);
    }();
    if (rc != 0) error = wsa_message(rc);
    return rc == 0;
}

}  // namespace

bool guard_sockets_ready(std::string& error) { return winsock_ready(error); }

GuardBind bind_guard(const std::string& ipv4, int port, const SocketBindCall& call) {
    GuardBind result;
    if (!winsock_ready(result.error)) return result;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<u_short>(port));
    if (inet_pton(AF_INET, ipv4.c_str(), &sa.sin_addr) != 1) {
        result.error = "not an IPv4 address: " + ipv4;
        return result;
    }
    // Not inheritable: a program Tessly starts (the browser of the update
    // check, a link of the help) would otherwise keep the port bound after
    // Tessly has ended, and the next start would be refused.
    const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        result.error = wsa_message(WSAGetLastError());
        return result;
    }
    // Without SO_EXCLUSIVEADDRUSE another process could still take the port
    // with SO_REUSEADDR; the guard must be exclusive.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    const int err =
        call ? call(static_cast<std::intptr_t>(s), sa)
             : (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR ? WSAGetLastError() : 0);
    if (err != 0) {
        closesocket(s);
        result.status = (err == WSAEADDRINUSE || err == WSAEACCES) ? GuardBind::in_use : GuardBind::unavailable;
        result.error = wsa_message(err);
        return result;
    }
    result.status = GuardBind::bound;
    result.handle = static_cast<std::intptr_t>(s);
    return result;
}

void release_guard(std::intptr_t handle) {
    if (handle != -1) closesocket(static_cast<SOCKET>(handle));
}
