#pragma once
// Local servers for the update check's tests: an HTTPS file server on loopback
// (openssl s_server) with a certificate authority made for the test run, and
// a listener that accepts connections and never answers.

#include <atomic>
#include <string>
#include <thread>

#include "support/temp_dir.h"

class QProcess;

// Two certificate authorities and a localhost certificate signed by the first.
struct TestPki {
    TestPki();
    TempDir dir;
    std::string ca_pem;        // the server's authority
    std::string other_ca_pem;  // an authority that signed nothing we serve
    std::string server_pem;
    std::string server_key;
};

// Serves "<www>/update.txt" raw: the file holds the status line and headers
// before the body (s_server -HTTP), so any status can be served.
class HttpsFileServer {
public:
    explicit HttpsFileServer(const TestPki& pki);
    ~HttpsFileServer();

    // "127.0.0.1:PORT"
    std::string host() const;
    int port() const { return port_; }
    // The file the server answers /update.txt (or /<name>) with, as status 200
    // or another.
    void serve(const std::string& body, int status = 200, const std::string& content_type = "text/plain",
               const std::string& name = "update.txt");
    // Makes /<name> a redirect to the address `to`.
    void redirect(const std::string& name, const std::string& to);

private:
    TempDir www_;
    QProcess* process_ = nullptr;
    int port_ = 0;
};

// Accepts connections on loopback and holds them without a word.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    std::string host() const;

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A loopback port nobody listens on at the moment.
int free_port();

// Copies a file (the authority's certificate into a program directory).
void copy_file(const std::string& from, const std::string& to);
