// The Linux side: QLocalServer on a socket in $XDG_RUNTIME_DIR (a folder only
// this user can enter), the socket itself made user-only too.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/second_start.h"

namespace {

constexpr qint64 kRequestLength = sizeof kShowRequest - 1;
// More clients than this at once are turned away at once.
constexpr int kMaxClients = 4;

class LocalListener : public SecondStartListener {
public:
    explicit LocalListener(std::function<void()> show) : show_(std::move(show)) {}

    bool start(const QString& name, std::string& error) {
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        // This process holds the single-instance guard: a socket left there
        // belongs to an instance that has ended.
        QLocalServer::removeServer(name);
        if (!server_.listen(name)) {
            error = server_.errorString().toStdString();
            return false;
        }
        QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { accept(); });
        return true;
    }

private:
    void accept() {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            if (clients_ >= kMaxClients) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++clients_;
            QObject::connect(socket, &QObject::destroyed, &server_, [this] { --clients_; });
            serve(socket);
        }
    }

    // Reads at most one byte more than the request, until the client closes
    // or the time is up, and then drops the connection.
    void serve(QLocalSocket* socket) {
        socket->setReadBufferSize(kRequestLength + 1);
        auto* timer = new QTimer(socket);
        timer->setTimerType(Qt::CoarseTimer);
        timer->setSingleShot(true);
        auto received = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        const auto drop = [socket, done] {
            *done = true;
            socket->abort();
            socket->deleteLater();
        };
        const auto read = [socket, received, drop] {
            *received += socket->read(kRequestLength + 1 - received->size());
            if (received->size() > kRequestLength) drop();
        };
        QObject::connect(timer, &QTimer::timeout, socket, drop);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, received, done, read] {
            if (*done) return;
            read();
            if (*done) return;
            *done = true;
            socket->deleteLater();
            if (*received == QByteArray(kShowRequest)) show_();
        });
        timer->start(kShowRequestTimeoutMs);
        if (socket->bytesAvailable() > 0) read();
    }

    QLocalServer server_;
    std::function<void()> show_;
    int clients_ = 0;
};

}  // namespace

std::string second_start_channel() {
    // The runtime folder is the user's alone (mode 0700); without one there
    // is no place that is.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return {};
    return std::string(runtime) + "/tessly-show";
}

bool ask_to_show(const std::string& channel) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (channel.empty() || channel.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, channel.data(), channel.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A listener that does not accept must not hold the second start.
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    bool sent = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        sent = send(fd, kShowRequest, kRequestLength, MSG_NOSIGNAL) == kRequestLength;
    }
    close(fd);
    return sent;
}

std::unique_ptr<SecondStartListener> listen_for_second_start(const std::string& channel, std::function<void()> show,
                                                             std::string& error) {
    if (channel.empty()) {
        error = "no runtime folder (XDG_RUNTIME_DIR) for the second start's channel";
        return nullptr;
    }
    auto listener = std::make_unique<LocalListener>(std::move(show));
    if (!listener->start(QString::fromStdString(channel), error)) return nullptr;
    return listener;
}
