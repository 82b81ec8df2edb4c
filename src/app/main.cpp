// Tessly's entry: the single-instance guard, the program directory, the
// certificate bundle, the log, then the main window and the event loop.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "common/gui_call.h"
#include "common/program_dir.h"
#include "common/single_instance.h"

namespace {

constexpr const char* kVersion = "1.2";

int signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] auto n = write(signal_pipe[1], &byte, 1);
}

// SIGTERM (logout) and SIGINT (Ctrl+C) end the program the normal way, through
// the main window's exit, so the log records it and every window goes.
void route_signals_to(MainWindow* window, QObject* parent) {
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [window, notifier] {
        char buf[16];
        while (read(signal_pipe[0], buf, sizeof buf) > 0) {
        }
        notifier->setEnabled(false);
        window->exit();
    });
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// On a Wayland session a window can neither keep itself on top nor place
// itself; XWayland can. The user's own choice of platform wins.
void prefer_xwayland() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland && x11 && *x11) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

std::string executable_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

int entry(int argc, char** argv) {
    const std::string exe_dir_path = program_dir_from_argv0(argc > 0 ? argv[0] : "", executable_dir());
    std::cout << exe_dir_path << std::endl;
    // The update check trusts exactly this bundle.
    std::cout << join_path(exe_dir_path, "cacert.pem") << std::endl;

    const std::time_t started = std::time(nullptr);
    std::tm local{};
    localtime_r(&started, &local);
    Logger logger;
    try {
        logger = open_process_log(exe_dir_path, local);
    } catch (const std::exception& e) {
        std::cerr << "Tessly: " << e.what() << std::endl;
        return 1;
    }

    set_program_dir(exe_dir_path);
    prefer_xwayland();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    MainWindow* window = nullptr;
    const bool built = construct_or_log(logger, [&] {
        WindowOptions options;
        options.title = "Tessly";
        options.topmost = 1;
        options.width = 499;
        options.height = 466;
        window = new MainWindow(kVersion, join_path(exe_dir_path, "favicon.ico"), logger, exe_dir_path, options);
    });
    if (built) {
        route_signals_to(window, &app);
        QApplication::exec();
    }

    // Worker threads may still wait on the GUI thread or on a store: wake them,
    // write out the log and leave without running static destructors under them.
    gui_call_shutdown();
    logger->flush();
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) { return just_one_instance(entry, argc, argv); }
