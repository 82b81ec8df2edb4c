#pragma once
// The sockets under the single-instance guard, one file per OS: bind one IPv4
// address and port without any address-reuse option, or let such a bind go.

#include <cstdint>
#include <string>

#include "common/single_instance.h"

struct GuardBind {
    enum Status {
        bound,        // `handle` holds the bind
        in_use,       // another socket holds this address and port
        unavailable,  // anything else (not an address of this machine, no sockets); `error` says what
    };
    Status status = unavailable;
    std::intptr_t handle = -1;
    std::string error;
};

// An empty `call` is the system's bind.
GuardBind bind_guard(const std::string& ipv4, int port, const SocketBindCall& call = {});
void release_guard(std::intptr_t handle);

// Starts the socket library where it needs starting (Winsock); false with
// `error` set when it cannot.
bool guard_sockets_ready(std::string& error);
