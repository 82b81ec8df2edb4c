#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <thread>

#include "app/entry_platform.h"
#include "app/startup.h"

std::string executable_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

std::string program_dir_of(const char* argv0) { return program_dir_from_argv0(argv0 ? argv0 : "", executable_dir()); }

void report_startup_error(const std::string& text) { std::cerr << "Tessly: " << text << std::endl; }

std::tm local_time(std::time_t t) {
    std::tm local{};
    tzset();  // localtime_r alone keeps whatever zone was read first
    localtime_r(&t, &local);
    return local;
}

namespace {

int quit_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = write(quit_pipe[1], &byte, 1);
}

}  // namespace

void on_quit_request(std::function<void()> quit, std::function<void()> quit_now) {
    if (pipe2(quit_pipe, O_CLOEXEC) != 0) return;
    // A signal handler may do almost nothing: it wakes this thread, which
    // takes the normal way out on the first signal. The handler stays
    // installed, so every later signal is read too; the normal way out may be
    // the very thing that hangs, so it runs on a thread of its own.
    std::thread([quit = std::move(quit), quit_now = std::move(quit_now)] {
        bool first = true;
        for (;;) {
            char byte;
            const ssize_t n = read(quit_pipe[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            if (first) {
                first = false;
                std::thread(quit).detach();
            } else {
                quit_now();
            }
        }
    }).detach();
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void release_free_memory() { malloc_trim(0); }
