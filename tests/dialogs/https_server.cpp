/*
 * Gives the tests real servers on the loopback address. TestPki calls the openssl program to make
 * a CA, a second CA that signs nothing, and a server certificate from the first. HttpsFileServer
 * runs openssl s_server with that certificate in a folder of ready-made responses, which serve()
 * and redirect() write as files. SilentServer accepts connections on a thread and never answers,
 * for clients that have to time out. Both take port numbers the system picks, so runs side by side
 * don't collide on a fixed one.
 */
#include "dialogs/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// Runs openssl to its end, at most 60 seconds, and throws with its output on failure. The channels
// are merged so that error text is part of that output. waitForFinished also returns false if the
// program could not be started.
void run(const QStringList& args, const std::string& cwd) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(cwd));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + args.join(' ').toStdString() + " failed: " + p.readAll().toStdString());
}

// Makes a self-signed certificate and its key as name.pem and name.key in dir. -nodes leaves the
// key unencrypted, since nobody is there to type a passphrase.
void make_ca(const std::string& dir, const QString& name, const QString& cn) {
    run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         name + ".key", "-out", name + ".pem", "-days", "2", "-subj", "/CN=" + cn},
        dir);
}

// Tries a bare TCP connection and drops it: enough to show that something is listening, without a
// TLS handshake.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Asks the kernel which port the socket got, which is how a bind to port 0 learns its number.
int bound_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// Port 0 lets the system choose a free one. The caller owns the returned descriptor and has to
// close it.
int loopback_listener() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on loopback");
    return fd;
}

}  // namespace

// The port is free when this returns but not reserved: another process may take it before the
// caller does, so HttpsFileServer tries several times.
int free_port() {
    const int fd = loopback_listener();
    const int port = bound_port(fd);
    ::close(fd);
    return port;
}

void copy_file(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The order matters: the CA must exist before it can sign, and the request and the extension file
// before the x509 call that reads them.
TestPki::TestPki() {
    const std::string d = dir.str();
    make_ca(d, "ca", "Tessly Test CA");
    make_ca(d, "other", "Another CA");
    run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "srv.key", "-out",
         "srv.csr", "-subj", "/CN=localhost"},
        d);
    std::ofstream(dir.file("ext.cnf")) << "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
    run({"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out", "srv.pem",
         "-days", "2", "-extfile", "ext.cnf"},
        d);
    ca_pem = dir.file("ca.pem");
    other_ca_pem = dir.file("other.pem");
    server_pem = dir.file("srv.pem");
    server_key = dir.file("srv.key");
}

HttpsFileServer::HttpsFileServer(const TestPki& pki) {
    serve("");
    // A port_ of 0 means not running yet. Each try draws a new port, up to five.
    for (int attempt = 0; attempt < 5 && !port_; ++attempt) {
        const int port = free_port();
        process_ = new QProcess;
        // With -HTTP, s_server looks up requested files in its working folder and sends them as
        // they are, so they must contain the status line and headers too.
        process_->setWorkingDirectory(QString::fromStdString(www_.str()));
        process_->setStandardOutputFile(QProcess::nullDevice());
        process_->setStandardErrorFile(QProcess::nullDevice());
        process_->start(QStringLiteral("openssl"),
                        {"s_server", "-quiet", "-HTTP", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                         QString::fromStdString(pki.server_pem), "-key", QString::fromStdString(pki.server_key)});
        // Wait until it accepts connections, or until it gives up (port taken meanwhile).
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < give_up && process_->state() != QProcess::NotRunning) {
            if (accepts(port)) {
                port_ = port;
                break;
            }
            // Serves as the pause between probes and also lets QProcess notice that the server has
            // exited, which ends the loop early.
            process_->waitForFinished(50);
        }
        // Cleared away here because the destructor doesn't run if the constructor throws below.
        if (!port_) {
            process_->kill();
            process_->waitForFinished();
            delete process_;
            process_ = nullptr;
        }
    }
    if (!port_) throw std::runtime_error("openssl s_server did not start");
}

HttpsFileServer::~HttpsFileServer() {
    if (process_) {
        process_->kill();
        process_->waitForFinished();
        delete process_;
    }
}

std::string HttpsFileServer::host() const { return "127.0.0.1:" + std::to_string(port_); }

// Takes effect on the next request without a restart. Any status but 200 gets the phrase Not
// Found, so 500 is sent as "500 Not Found".
void HttpsFileServer::serve(const std::string& body, int status, const std::string& content_type,
                            const std::string& name) {
    std::ofstream out(www_.file(name), std::ios::binary | std::ios::trunc);
    out << "HTTP/1.0 " << status << (status == 200 ? " OK" : " Not Found") << "\r\nContent-Type: " << content_type
        << "\r\n\r\n"
        << body;
}

void HttpsFileServer::redirect(const std::string& name, const std::string& to) {
    std::ofstream out(www_.file(name), std::ios::binary | std::ios::trunc);
    out << "HTTP/1.0 302 Found\r\nLocation: " << to << "\r\nContent-Length: 0\r\n\r\n";
}

// port_ is read from listener_, so listener_ has to be initialised first. Accepted connections are
// kept open and left unanswered, so a client gets neither data nor a refusal.
SilentServer::SilentServer() : listener_(loopback_listener()), port_(bound_port(listener_)) {
    thread_ = std::thread([this] {
        std::vector<int> held;
        while (!stop_) {
            // Wakes every 50 ms at the latest to look at stop_, so the destructor doesn't wait for
            // another client to connect.
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) held.push_back(fd);
            }
        }
        for (int fd : held) ::close(fd);
    });
}

SilentServer::~SilentServer() {
    // The thread must have ended before the listener is closed, or it would poll a descriptor that
    // is closed or already reused.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::string SilentServer::host() const { return "127.0.0.1:" + std::to_string(port_); }
