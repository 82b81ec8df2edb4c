// The Windows side: a named pipe whose name carries the user's SID and whose
// only access rule lets that user in. One thread waits on it (overlapped I/O,
// no timer) and reads each request with a deadline. Qt-free, so the mingw
// build tests it under wine.

#include <windows.h>
// after windows.h
#include <sddl.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/second_start.h"

namespace {

constexpr DWORD kRequestLength = sizeof kShowRequest - 1;

std::wstring wide_from_utf8(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string error_text(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = text ? text : ("error " + std::to_string(code));
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

// The running user's SID as text ("S-1-5-21-…"), or empty.
std::string user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    std::string sid;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPSTR text = nullptr;
        if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            sid = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

class PipeListener : public SecondStartListener {
public:
    PipeListener(std::wstring name, std::function<void()> show) : name_(std::move(name)), show_(std::move(show)) {}

    ~PipeListener() override {
        SetEvent(stop_);
        if (thread_.joinable()) thread_.join();
        if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
        if (io_) CloseHandle(io_);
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
            error = "second start channel: " + error_text(GetLastError());
            return false;
        }
        io_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The first instance of the name is ours, or the channel is not used:
        // a pipe someone else made first must not receive our clients.
        pipe_ = make_pipe(FILE_FLAG_FIRST_PIPE_INSTANCE);
        if (pipe_ == INVALID_HANDLE_VALUE) {
            error = "second start channel: " + error_text(GetLastError());
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }

private:
    HANDLE make_pipe(DWORD first) {
        return CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | first,
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                kRequestLength + 1, 0, &security_);
    }

    // Waits for the I/O under io_ to end, at most `ms`; false on stop or time-out
    // (the I/O is then cancelled).
    bool wait_io(DWORD ms, DWORD& bytes, DWORD& failure) {
        const HANDLE events[] = {io_, stop_};
        const DWORD woke = WaitForMultipleObjects(2, events, FALSE, ms);
        if (woke != WAIT_OBJECT_0) {
            CancelIo(pipe_);
            GetOverlappedResult(pipe_, &overlapped_, &bytes, TRUE);
            failure = ERROR_OPERATION_ABORTED;
            return false;
        }
        failure = GetOverlappedResult(pipe_, &overlapped_, &bytes, FALSE) ? 0 : GetLastError();
        return true;
    }

    bool stopping() const { return WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0; }

    void run() {
        while (!stopping()) {
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = io_;
            ResetEvent(io_);
            DWORD bytes = 0, failure = 0;
            bool connected = ConnectNamedPipe(pipe_, &overlapped_) != 0;
            if (!connected) {
                const DWORD code = GetLastError();
                if (code == ERROR_PIPE_CONNECTED || code == ERROR_NO_DATA) {
                    // A client came (and maybe went) before the wait: its bytes
                    // are still there to read.
                    connected = true;
                } else if (code == ERROR_IO_PENDING) {
                    if (!wait_io(INFINITE, bytes, failure)) return;  // stopped
                    connected = failure == 0;
                } else {
                    return;  // the pipe no longer works: the channel ends, the program goes on
                }
            }
            if (connected && read_request()) show_();
            // The same pipe serves the next client (never closed, so the name
            // is never free for someone else to take); disconnecting drops
            // whatever the last one left unread.
            DisconnectNamedPipe(pipe_);
        }
    }

    // True when the client sent exactly the request and closed, within the time.
    bool read_request() {
        char received[kRequestLength + 1];
        DWORD got = 0;
        const ULONGLONG deadline = GetTickCount64() + kShowRequestTimeoutMs;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = io_;
            ResetEvent(io_);
            DWORD bytes = 0, failure = 0;
            if (!ReadFile(pipe_, received + got, sizeof received - got, nullptr, &overlapped_)) {
                failure = GetLastError();
                if (failure == ERROR_IO_PENDING && !wait_io(static_cast<DWORD>(deadline - now), bytes, failure))
                    return false;
                if (failure == ERROR_IO_PENDING) failure = 0;
            } else {
                GetOverlappedResult(pipe_, &overlapped_, &bytes, FALSE);
            }
            if (failure == ERROR_BROKEN_PIPE)  // the client closed
                return got == kRequestLength && std::string(received, got) == kShowRequest;
            if (failure != 0 && failure != ERROR_MORE_DATA) return false;
            got += bytes;
            if (got > kRequestLength) return false;
        }
    }

    std::wstring name_;
    std::function<void()> show_;
    SECURITY_ATTRIBUTES security_{};
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE io_ = nullptr;
    HANDLE stop_ = nullptr;
    OVERLAPPED overlapped_{};
    std::thread thread_;
};

}  // namespace

std::string second_start_channel() {
    const std::string sid = user_sid();
    return sid.empty() ? std::string() : "\\\\.\\pipe\\Tessly-show-" + sid;
}

bool ask_to_show(const std::string& channel) {
    if (channel.empty()) return false;
    const std::wstring name = wide_from_utf8(channel);
    // The running Tessly may bring its window to the front: the user has just
    // started this one, so the foreground is ours to hand over.
    AllowSetForegroundWindow(ASFW_ANY);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        pipe = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), 2000)) return false;
        }
    }
    if (pipe == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool sent = WriteFile(pipe, kShowRequest, kRequestLength, &written, nullptr) && written == kRequestLength;
    CloseHandle(pipe);
    return sent;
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
