#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/entry_platform.h"
#include "app/startup.h"

std::string program_dir_of(const char*) { return real_program_dir("/proc/self/exe"); }

std::string user_data_dir() {
    // A relative XDG_DATA_HOME or HOME is not a place to keep data: ignored.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') return std::string(data_home) + "/Tessly";
    const char* home = std::getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') base = pw->pw_dir;
    }
    return base.empty() ? std::string() : base + "/.local/share/Tessly";
}

void print_command_line_text(const std::string& text, bool error) {
    (error ? std::cerr : std::cout) << text << std::flush;
}

bool startup_error_shown_in_window() { return false; }

std::string missing_display(const std::string& platform) {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    std::string chosen = platform;
    if (chosen.empty() && set("QT_QPA_PLATFORM")) chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen.find(';') != std::string::npos) return {};  // a list of fallbacks: the toolkit picks
    const std::string kind = chosen.substr(0, chosen.find(':'));
    if (kind.empty() && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return "no display to show windows on: neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (kind == "xcb" && !set("DISPLAY")) return "no display to show windows on: DISPLAY is not set";
    if (kind.rfind("wayland", 0) == 0 && !set("WAYLAND_DISPLAY"))
        return "no display to show windows on: WAYLAND_DISPLAY is not set";
    return {};
}

void report_startup_error(const std::string& text) { std::cerr << "Tessly: " << text << std::endl; }

std::tm local_time(std::time_t t) {
    std::tm local{};
    tzset();  // localtime_r alone keeps whatever zone was read first
    localtime_r(&t, &local);
    return local;
}

namespace {

int quit_pipe[2] = {-1, -1};
// Lock-free, so a signal handler may count on it.
std::atomic<int> quit_signals{0};

void on_signal(int) {
    quit_signals.fetch_add(1, std::memory_order_relaxed);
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
            // Two requests already waiting when this thread first wakes (two
            // signals delivered together) are a second request during the
            // ending: the normal way out must not get ahead of it.
            char bytes[2];
            const ssize_t n = read(quit_pipe[0], bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            if (first && n == 1) {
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

int ending_status() { return quit_signals.load(std::memory_order_relaxed) > 1 ? 1 : 0; }

void release_free_memory() { malloc_trim(0); }
