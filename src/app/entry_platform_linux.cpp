#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "app/entry_platform.h"
#include "app/startup.h"
#include "app/toolkit_start.h"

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

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether an X server answers at DISPLAY, asked the way the toolkit's xcb
// plugin will ask (libxcb, which that plugin links). True when libxcb cannot
// be loaded: the toolkit then says what is wrong.
bool x_display_answers() {
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto has_error = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = true;
    if (connect && has_error && disconnect) {
        void* connection = connect(nullptr, nullptr);
        answers = connection && has_error(connection) == 0;
        if (connection) disconnect(connection);
    }
    dlclose(xcb);
    return answers;
}

// Whether a Wayland compositor listens at WAYLAND_DISPLAY (a socket name in
// XDG_RUNTIME_DIR, or a path).
bool wayland_display_answers() {
    const std::string name = std::getenv("WAYLAND_DISPLAY");
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

}  // namespace

std::string missing_display(const std::string& platform) {
    std::string chosen = platform;
    if (chosen.empty() && env_set("QT_QPA_PLATFORM")) chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen.find(';') != std::string::npos) return {};  // a list of fallbacks: the toolkit picks
    const std::string kind = chosen.substr(0, chosen.find(':'));
    const bool x11 = env_set("DISPLAY"), wayland = env_set("WAYLAND_DISPLAY");
    const std::string need = no_display_text();
    const auto x_refused = [&] { return need + "，但连接不上 DISPLAY=" + std::getenv("DISPLAY"); };
    const auto wayland_refused = [&] {
        return need + "，但连接不上 WAYLAND_DISPLAY=" + std::getenv("WAYLAND_DISPLAY") + "，也没有设置 DISPLAY";
    };
    if (kind.rfind("wayland", 0) == 0) {
        // The user's own choice: a Wayland display, whatever the tile loses there.
        if (!wayland) return "所选的平台 " + kind + " 需要 Wayland 显示，但没有设置 WAYLAND_DISPLAY";
        if (!wayland_display_answers())
            return "所选的平台 " + kind + " 连接不上 WAYLAND_DISPLAY=" + std::getenv("WAYLAND_DISPLAY");
        return {};
    }
    if (kind == "xcb" || (kind.empty() && x11)) {
        // With no platform chosen an X display is taken when there is one,
        // XWayland on a Wayland session included.
        if (!x11) return need + "，但没有设置 DISPLAY";
        return x_display_answers() ? std::string() : x_refused();
    }
    if (!kind.empty()) return {};  // offscreen, vnc, …: the toolkit knows
    if (!wayland) return need + "，但 DISPLAY 和 WAYLAND_DISPLAY 都没有设置";
    // A Wayland session without XWayland: the toolkit's Wayland plugin, when
    // it is installed, still gives windows (that cannot stay on top).
    return wayland_display_answers() ? std::string() : wayland_refused();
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
