#pragma once
// A second start reaches the running Tessly and asks it to show its main
// window. The channel is the user's own (a socket in the user's runtime folder
// on Linux, a named pipe open to this user alone on Windows), never the guard's
// TCP port: another user of the machine cannot reach it. The request is one
// fixed word sent whole before the client closes; the running side reads at
// most a few bytes, for at most a second, and ignores anything else.

#include <functional>
#include <memory>
#include <string>

inline constexpr char kShowRequest[] = "show";
inline constexpr int kShowRequestTimeoutMs = 1000;

// This user's channel; empty when there is none (Linux without a runtime
// folder): then a second start just says that Tessly runs.
std::string second_start_channel();

// Sends the request to whoever listens on `channel`. True when it was
// delivered whole; false at once when nobody listens.
bool ask_to_show(const std::string& channel);

// Listening for as long as it lives.
class SecondStartListener {
public:
    virtual ~SecondStartListener() = default;
};

// Listens on `channel` and runs `show` for each request that is exactly the
// fixed word: on Linux on the calling thread's event loop (the GUI thread's),
// on Windows on a thread of the listener's. Idle, it costs nothing: it waits on
// the system, with no timer. Null, with `error` set, when the channel cannot
// be opened.
std::unique_ptr<SecondStartListener> listen_for_second_start(const std::string& channel, std::function<void()> show,
                                                             std::string& error);
