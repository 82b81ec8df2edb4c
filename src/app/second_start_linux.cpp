// The Linux side: a plain AF_UNIX socket, non-blocking, watched by
// QSocketNotifiers on the GUI thread's event loop. The socket lives in a folder
// only this user can write (the runtime folder, or a fallback made for the
// user), is made user-only itself, and every peer's credentials are checked on
// both sides.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <thread>

#include "app/second_start.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kRequestLength = sizeof kShowRequest - 1;
constexpr size_t kAnswerLength = sizeof kShownAnswer - 1;
// Idle clients beyond this many are dropped, the oldest first: a new client
// (a real second start) is never turned away.
constexpr size_t kMaxClients = 64;

bool fill_address(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The user id of the process at the other end of a connected socket.
bool peer_is_us(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

class SocketListener : public SecondStartListener {
public:
    explicit SocketListener(std::function<void()> show) : show_(std::move(show)) {
        timer_.setTimerType(Qt::CoarseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { drop_late(); });
    }

    ~SocketListener() override {
        for (Client& c : clients_) {
            delete c.notifier;
            c.notifier = nullptr;
            close_client(c);
        }
        delete notifier_;
        if (fd_ >= 0) {
            close(fd_);
            unlink(path_.c_str());
        }
    }

    bool start(const std::string& path, std::string& error) {
        sockaddr_un address{};
        if (!fill_address(path, address)) {
            error = "the channel's path is too long for a socket: " + path;
            return false;
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            // This process holds the data folder, so a socket of ours there is
            // an ended instance's; anything else is someone's file.
            if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
                error = path + " is there and is not Tessly's socket: left as it is";
                return false;
            }
            if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                error = errno_text("cannot remove the ended instance's socket " + path, errno);
                return false;
            }
        }
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            error = errno_text("socket", errno);
            return false;
        }
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            error = errno_text("cannot bind " + path, errno);
            close(fd_);
            fd_ = -1;
            return false;
        }
        path_ = path;
        if (chmod(path.c_str(), 0600) != 0 || listen(fd_, SOMAXCONN) != 0) {
            error = errno_text("cannot listen on " + path, errno);
            return false;
        }
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { accept_all(); });
        return true;
    }

private:
    struct Client {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        std::string received;
        Clock::time_point deadline;
    };
    using Clients = std::list<Client>;

    void accept_all() {
        for (;;) {
            const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;  // EAGAIN: all taken; anything else: try at the next wake
            if (!peer_is_us(fd)) {
                close(fd);
                continue;
            }
            if (clients_.size() >= kMaxClients) close_client(clients_.front()), clients_.pop_front();
            clients_.push_back(
                Client{fd, nullptr, {}, Clock::now() + std::chrono::milliseconds(kShowRequestTimeoutMs)});
            const Clients::iterator it = std::prev(clients_.end());
            it->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            QObject::connect(it->notifier, &QSocketNotifier::activated, [this, it] { serve(it); });
            // A real second start has sent its whole request before we got here.
            serve(it);
        }
    }

    // Reads what the client sent; at its end (the client shut its side) the
    // exact word is answered and shown, anything else dropped.
    void serve(Clients::iterator it) {
        char buffer[kRequestLength + 1];
        for (;;) {
            const ssize_t n = recv(it->fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                it->received.append(buffer, static_cast<size_t>(n));
                if (it->received.size() > kRequestLength) return drop(it);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (errno == EINTR) continue;
                arm();
                return;
            }
            // Answered first: a client that has gone meanwhile (it gave up
            // waiting while this Tessly was stopped) was told no, and the
            // window stays as it is.
            if (n == 0 && it->received == kShowRequest &&
                send(it->fd, kShownAnswer, kAnswerLength, MSG_NOSIGNAL) == static_cast<ssize_t>(kAnswerLength))
                show_();
            return drop(it);
        }
    }

    void drop(Clients::iterator it) {
        close_client(*it);
        clients_.erase(it);
        arm();
    }

    static void close_client(Client& c) {
        // deleteLater: this may run inside the notifier's own signal.
        if (c.notifier) {
            c.notifier->setEnabled(false);
            c.notifier->deleteLater();
        }
        if (c.fd >= 0) close(c.fd);
        c.fd = -1;
    }

    void drop_late() {
        const Clock::time_point now = Clock::now();
        for (auto it = clients_.begin(); it != clients_.end();) {
            auto next = std::next(it);
            if (it->deadline <= now) {
                close_client(*it);
                clients_.erase(it);
            }
            it = next;
        }
        arm();
    }

    // The timer runs only while a client is connected: idle, nothing wakes.
    void arm() {
        if (clients_.empty()) {
            timer_.stop();
            return;
        }
        const auto first = std::min_element(clients_.begin(), clients_.end(), [](const Client& a, const Client& b) {
                               return a.deadline < b.deadline;
                           })->deadline;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
        timer_.start(static_cast<int>(std::max<long long>(ms, 0) + 1));
    }

    std::function<void()> show_;
    std::string path_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    Clients clients_;
    QTimer timer_;
};

// A folder of `uid` that no one else may write into.
std::string unsafe_folder(const std::string& dir, unsigned uid) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) return errno_text(dir, errno);
    if (!S_ISDIR(st.st_mode)) return dir + " is not a folder";
    if (st.st_uid != uid) return dir + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return dir + " may be written by other users";
    return {};
}

}  // namespace

ChannelFolder channel_folder(const char* runtime, unsigned uid, const std::string& fallback_base) {
    ChannelFolder folder;
    std::string why;
    if (!runtime || runtime[0] != '/') {
        why = "XDG_RUNTIME_DIR is not set";
    } else if (why = unsafe_folder(runtime, uid); why.empty()) {
        folder.dir = runtime;
        return folder;
    }
    // The fallback is made for this user alone, and used only as made.
    const std::string fallback = fallback_base + "/tessly-" + std::to_string(uid);
    mkdir(fallback.c_str(), 0700);
    std::string fallback_why = unsafe_folder(fallback, uid);
    struct stat st {};
    if (fallback_why.empty() && lstat(fallback.c_str(), &st) == 0 && (st.st_mode & 077))
        fallback_why = fallback + " may be entered by other users";
    if (!fallback_why.empty()) {
        folder.note = why + ", and " + fallback_why + ": a second start cannot reach this Tessly";
        return folder;
    }
    folder.dir = fallback;
    folder.note = why + ": the second start's channel is in " + fallback;
    return folder;
}

SecondStartChannel second_start_channel(const std::string& data_dir) {
    const char* tmp = std::getenv("TMPDIR");
    const ChannelFolder folder = channel_folder(std::getenv("XDG_RUNTIME_DIR"), geteuid(),
                                                tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp"));
    SecondStartChannel channel;
    channel.note = folder.note;
    if (!folder.dir.empty()) channel.name = folder.dir + "/tessly-show-" + data_folder_key(data_dir);
    return channel;
}

ShowAnswer ask_to_show(const std::string& channel) {
    sockaddr_un address{};
    if (!fill_address(channel, address)) return ShowAnswer::unreachable;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return ShowAnswer::unreachable;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kShowAnswerTimeoutMs);
    const auto left_ms = [&] {
        return static_cast<int>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    // A full backlog (a listener that does not accept) says EAGAIN: that is
    // one that does not answer, tried again until the time is up.
    int connected = -1;
    while ((connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EAGAIN && left_ms() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ShowAnswer answer = ShowAnswer::unreachable;
    if (connected != 0) {
        answer = errno == EAGAIN ? ShowAnswer::silent : ShowAnswer::unreachable;
    } else if (peer_is_us(fd) &&
               send(fd, kShowRequest, kRequestLength, MSG_NOSIGNAL) == static_cast<ssize_t>(kRequestLength) &&
               shutdown(fd, SHUT_WR) == 0) {
        answer = ShowAnswer::silent;
        std::string got;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, left_ms());
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buffer[kAnswerLength + 1];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
            if (got.size() > kAnswerLength) break;
        }
        if (got == kShownAnswer) answer = ShowAnswer::shown;
    }
    close(fd);
    return answer;
}

std::unique_ptr<SecondStartListener> listen_for_second_start(const std::string& channel, std::function<void()> show,
                                                             std::string& error) {
    if (channel.empty()) {
        error = "no folder for the second start's channel";
        return nullptr;
    }
    auto listener = std::make_unique<SocketListener>(std::move(show));
    if (!listener->start(channel, error)) return nullptr;
    return listener;
}
