// The Windows side: a message-mode named pipe whose name carries the user's
// SID and the data folder, and whose only access rule lets that user in. One
// thread serves every client side by side with overlapped I/O: one instance
// always waits for the next client, each connected one is read with a
// deadline and dropped when it passes. Qt-free, so the mingw build tests it
// under wine.

#include <windows.h>
// after windows.h
#include <sddl.h>

#include <algorithm>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "app/second_start.h"
#include "common/win_text.h"

namespace {

constexpr DWORD kRequestLength = sizeof kShowRequest - 1;
constexpr DWORD kAnswerLength = sizeof kShownAnswer - 1;
// WaitForMultipleObjects takes 64 handles: the stop event, the waiting
// instance and 62 clients. Beyond that the oldest client is dropped, never
// the new one (a real second start).
constexpr size_t kMaxClients = MAXIMUM_WAIT_OBJECTS - 2;

std::string user_sid() { return process_sid(GetCurrentProcess()); }

// True when the process serving `pipe` runs as this user.
bool server_is_us(HANDLE pipe) {
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &pid)) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    const std::string sid = process_sid(process);
    CloseHandle(process);
    return !sid.empty() && sid == user_sid();
}

class PipeListener : public SecondStartListener {
public:
    PipeListener(std::wstring name, std::function<void()> show) : name_(std::move(name)), show_(std::move(show)) {}

    ~PipeListener() override {
        SetEvent(stop_);
        if (thread_.joinable()) thread_.join();
        for (Instance& c : clients_) close_instance(c);
        close_instance(waiting_);
        // A cancelled read that never ended has had the time it gets.
        for (Instance& c : cancelled_) {
            WaitForSingleObject(c.overlapped.hEvent, 1000);
            CloseHandle(c.overlapped.hEvent);
        }
        if (stop_) CloseHandle(stop_);
        if (security_.lpSecurityDescriptor) LocalFree(security_.lpSecurityDescriptor);
    }

    bool start(const std::string& sid, std::string& error) {
        // Full access for this user; no entry for anyone else.
        const std::wstring sddl = L"D:P(A;;GA;;;" + wide_from_utf8(sid) + L")";
        security_.nLength = sizeof security_;
        security_.bInheritHandle = FALSE;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                  &security_.lpSecurityDescriptor, nullptr)) {
            error = "second start channel: " + windows_error_text(GetLastError());
            return false;
        }
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The first instance of the name is ours, or the channel is not used:
        // a pipe someone else made first must not receive our clients. (The
        // flag says so to Windows; wine ignores it, so a pipe already there
        // is looked for first too.)
        if (WaitNamedPipeW(name_.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND) {
            error = "second start channel: the pipe is there already (another program's)";
            return false;
        }
        if (!open_waiting(FILE_FLAG_FIRST_PIPE_INSTANCE)) {
            error = "second start channel: " + windows_error_text(GetLastError());
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }

private:
    struct Instance {
        HANDLE pipe = INVALID_HANDLE_VALUE;
        OVERLAPPED overlapped{};
        char received[kRequestLength + 1] = {};
        ULONGLONG deadline = 0;
        enum { reading, answering, closing } stage = reading;
    };

    // A new instance waiting for its client (a client may already be there).
    bool open_waiting(DWORD first = 0) {
        waiting_ = Instance{};
        waiting_.pipe =
            CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | first,
                             PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                             PIPE_UNLIMITED_INSTANCES, kAnswerLength, kRequestLength + 1, 0, &security_);
        if (waiting_.pipe == INVALID_HANDLE_VALUE) return false;
        waiting_.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (ConnectNamedPipe(waiting_.pipe, &waiting_.overlapped)) {
            SetEvent(waiting_.overlapped.hEvent);
        } else {
            const DWORD code = GetLastError();
            // Connected before the call (and maybe gone again, with its
            // message still there to read): served as any other.
            if (code == ERROR_PIPE_CONNECTED || code == ERROR_NO_DATA)
                SetEvent(waiting_.overlapped.hEvent);
            else if (code != ERROR_IO_PENDING) {
                close_instance(waiting_);
                SetLastError(code);
                return false;
            }
        }
        return true;
    }

    // Ends a client: false when its I/O, cancelled, did not end within a
    // moment; the system may then still write into its OVERLAPPED, which must
    // stay alive (drop() keeps it), and the thread never hangs here.
    static bool close_instance(Instance& c) {
        bool settled = true;
        if (c.pipe != INVALID_HANDLE_VALUE) {
            if (!HasOverlappedIoCompleted(&c.overlapped)) {
                CancelIo(c.pipe);
                settled = WaitForSingleObject(c.overlapped.hEvent, 1000) == WAIT_OBJECT_0;
            }
            DisconnectNamedPipe(c.pipe);
            CloseHandle(c.pipe);
            c.pipe = INVALID_HANDLE_VALUE;
        }
        if (settled && c.overlapped.hEvent) {
            CloseHandle(c.overlapped.hEvent);
            c.overlapped.hEvent = nullptr;
        }
        return settled;
    }

    void drop(std::list<Instance>::iterator it) {
        if (close_instance(*it)) {
            clients_.erase(it);
        } else {
            cancelled_.splice(cancelled_.end(), clients_, it);
        }
    }

    // Starts reading the client's one message; false when it is already over.
    bool start_read(Instance& c) {
        ResetEvent(c.overlapped.hEvent);
        if (ReadFile(c.pipe, c.received, sizeof c.received, nullptr, &c.overlapped)) return true;
        const DWORD code = GetLastError();
        return code == ERROR_IO_PENDING || code == ERROR_MORE_DATA;
    }

    // The I/O under way for the client has ended: true while it stays served.
    // The answer goes out before the window is shown: a client that has gone
    // meanwhile (it gave up while this Tessly was suspended) was told no. After
    // the answer, the client's end is waited for: disconnecting at once would
    // throw the answer away before the client has read it.
    bool finish(Instance& c) {
        DWORD bytes = 0;
        const BOOL ok = GetOverlappedResult(c.pipe, &c.overlapped, &bytes, FALSE);
        if (c.stage == Instance::closing) return false;
        if (c.stage == Instance::answering) {
            if (!ok || bytes != kAnswerLength) return false;
            show_();
            c.stage = Instance::closing;
            return start_read(c);
        }
        // A message longer than the word ends with ERROR_MORE_DATA.
        if (!ok || bytes != kRequestLength || std::string(c.received, bytes) != kShowRequest) return false;
        c.stage = Instance::answering;
        c.deadline = GetTickCount64() + kShowRequestTimeoutMs;
        ResetEvent(c.overlapped.hEvent);
        if (WriteFile(c.pipe, kShownAnswer, kAnswerLength, nullptr, &c.overlapped)) return true;
        return GetLastError() == ERROR_IO_PENDING;
    }

    void run() {
        for (;;) {
            std::vector<HANDLE> events{stop_, waiting_.overlapped.hEvent};
            for (Instance& c : clients_) events.push_back(c.overlapped.hEvent);
            DWORD wait = INFINITE;
            if (!clients_.empty()) {
                const ULONGLONG now = GetTickCount64();
                ULONGLONG first = clients_.front().deadline;
                for (const Instance& c : clients_) first = std::min(first, c.deadline);
                wait = first > now ? static_cast<DWORD>(first - now) : 0;
            }
            const DWORD woke = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, wait);
            if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return;  // stopped, or the channel no longer works
            if (woke == WAIT_OBJECT_0 + 1) {
                if (clients_.size() >= kMaxClients) drop(clients_.begin());
                clients_.push_back(waiting_);
                waiting_ = Instance{};
                Instance& c = clients_.back();
                c.deadline = GetTickCount64() + kShowRequestTimeoutMs;
                if (!start_read(c)) drop(std::prev(clients_.end()));
                // The next client finds an instance waiting for it at once.
                if (!open_waiting()) return;
                continue;
            }
            if (woke > WAIT_OBJECT_0 + 1 && woke < WAIT_OBJECT_0 + events.size()) {
                auto it = std::next(clients_.begin(), woke - WAIT_OBJECT_0 - 2);
                if (!finish(*it)) drop(it);
                continue;
            }
            // Time is up for some: drop those that are late.
            const ULONGLONG now = GetTickCount64();
            for (auto it = clients_.begin(); it != clients_.end();) {
                auto next = std::next(it);
                if (it->deadline <= now) drop(it);
                it = next;
            }
        }
    }

    std::wstring name_;
    std::function<void()> show_;
    SECURITY_ATTRIBUTES security_{};
    HANDLE stop_ = nullptr;
    Instance waiting_;
    std::list<Instance> clients_;
    std::list<Instance> cancelled_;  // closed, their cancelled I/O not yet seen to end
    std::thread thread_;
};

}  // namespace

ChannelFolder channel_folder(const char*, unsigned, const std::string&) { return {}; }

SecondStartChannel second_start_channel(const std::string& data_dir) {
    SecondStartChannel channel;
    const std::string sid = user_sid();
    if (sid.empty()) {
        channel.note = "the user's SID cannot be read: " + windows_error_text(GetLastError());
        return channel;
    }
    channel.name = "\\\\.\\pipe\\Tessly-show-" + sid + "-" + data_folder_key(data_dir);
    return channel;
}

ShowAnswer ask_to_show(const std::string& channel) {
    if (channel.empty()) return ShowAnswer::unreachable;
    const std::wstring name = wide_from_utf8(channel);
    // The running Tessly may bring its window to the front: the user has just
    // started this one, so the foreground is ours to hand over.
    AllowSetForegroundWindow(ASFW_ANY);
    const ULONGLONG deadline = GetTickCount64() + kShowAnswerTimeoutMs;
    const auto left = [&] {
        const ULONGLONG now = GetTickCount64();
        return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    };
    HANDLE pipe = INVALID_HANDLE_VALUE;
    while (pipe == INVALID_HANDLE_VALUE) {
        pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                           nullptr);
        if (pipe != INVALID_HANDLE_VALUE) break;
        // Every instance busy: one that does not take new clients.
        if (GetLastError() != ERROR_PIPE_BUSY) return ShowAnswer::unreachable;
        if (left() == 0 || !WaitNamedPipeW(name.c_str(), left())) return ShowAnswer::silent;
    }
    ShowAnswer answer = ShowAnswer::unreachable;
    if (server_is_us(pipe)) {
        answer = ShowAnswer::silent;
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD bytes = 0;
        // Done, or waited for until the time is up (then cancelled).
        const auto io_done = [&](BOOL started) {
            if (!started && GetLastError() != ERROR_IO_PENDING) return false;
            if (WaitForSingleObject(overlapped.hEvent, left()) != WAIT_OBJECT_0) {
                CancelIo(pipe);
                GetOverlappedResult(pipe, &overlapped, &bytes, TRUE);
                return false;
            }
            return GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) != 0;
        };
        if (io_done(WriteFile(pipe, kShowRequest, kRequestLength, nullptr, &overlapped)) && bytes == kRequestLength) {
            char got[kAnswerLength + 1] = {};
            ResetEvent(overlapped.hEvent);
            if (io_done(ReadFile(pipe, got, sizeof got, nullptr, &overlapped)) &&
                std::string(got, bytes) == kShownAnswer)
                answer = ShowAnswer::shown;
        }
        CloseHandle(overlapped.hEvent);
    }
    CloseHandle(pipe);
    return answer;
}

std::unique_ptr<SecondStartListener> listen_for_second_start(const std::string& channel, std::function<void()> show,
                                                             std::string& error) {
    const std::string sid = user_sid();
    if (channel.empty() || sid.empty()) {
        error = "second start channel: the user's SID cannot be read";
        return nullptr;
    }
    auto listener = std::make_unique<PipeListener>(wide_from_utf8(channel), std::move(show));
    if (!listener->start(sid, error)) return nullptr;
    return listener;
}
