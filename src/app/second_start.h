#pragma once
// A second start reaches the running Tessly of the same user and data folder
// and asks it to show its main window. The channel is the user's own and the
// folder's own (a socket in the user's runtime folder on Linux, a named pipe
// open to this user alone on Windows, both named after the data folder), never
// a network port: another user of the machine cannot reach it or take its
// place. The request is one fixed word; the running side answers with another
// once the window is shown, so a second start can tell a Tessly that does not
// answer (stopped, hung) from one that showed itself. Clients are served side
// by side, each dropped when it sends nothing in time: idle clients never hold
// up a real second start.

#include <functional>
#include <memory>
#include <string>

#include "common/single_instance.h"

inline constexpr char kShowRequest[] = "show";
inline constexpr char kShownAnswer[] = "shown";
// A client that has not sent its whole request by then is dropped.
inline constexpr int kShowRequestTimeoutMs = 1000;
// How long a second start waits for the answer.
inline constexpr int kShowAnswerTimeoutMs = 5000;

struct SecondStartChannel {
    std::string name;  // empty when there is none
    std::string note;  // for the log: why the channel is not where it usually is, or why there is none
};

// This user's channel for the data folder `data_dir`.
SecondStartChannel second_start_channel(const std::string& data_dir);

// Linux: the folder that holds the channel. `runtime` ($XDG_RUNTIME_DIR, null
// when unset) when it is a folder of the user `uid` that no one else may
// write; else "<fallback_base>/tessly-<uid>", made for this user alone (a
// folder there that is someone else's, or open to others, is not used); `note`
// says which and why. `dir` is empty when neither will do.
struct ChannelFolder {
    std::string dir;
    std::string note;
};
ChannelFolder channel_folder(const char* runtime, unsigned uid, const std::string& fallback_base);

// Sends the request to whoever listens on `channel` and waits for the answer
// (at most kShowAnswerTimeoutMs). A listener that is not this user's own gets
// nothing and counts as unreachable.
ShowAnswer ask_to_show(const std::string& channel);

// Listening for as long as it lives.
class SecondStartListener {
public:
    virtual ~SecondStartListener() = default;
};

// Listens on `channel` and runs `show` for each request that is exactly the
// fixed word: on Linux on the calling thread's event loop (the GUI thread's),
// on Windows on a thread of the listener's. Idle, it costs nothing: it waits
// on the system, with no timer. Since this process holds the data folder, a
// socket of this user's left at the channel's place is an ended instance's and
// is replaced; anything else there is left alone and the channel is not
// opened. Null, with `error` set, when the channel cannot be opened.
std::unique_ptr<SecondStartListener> listen_for_second_start(const std::string& channel, std::function<void()> show,
                                                             std::string& error);
