// Tessly's entry: the single-instance guard, the program directory, the
// certificate bundle, the log, then the main window and the event loop.

#include <QApplication>
#include <QPixmapCache>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "app/entry_platform.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "common/gui_call.h"
#include "common/program_dir.h"
#include "common/report_failure.h"
#include "common/single_instance.h"

namespace {

constexpr const char* kVersion = "1.2";

// On a Wayland session a window can neither keep itself on top nor place
// itself; XWayland can. The user's own choice of platform wins.
void prefer_xwayland() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland && x11 && *x11) qputenv("QT_QPA_PLATFORM", "xcb");
}

int entry(int argc, char** argv) {
    const std::string exe_dir_path = program_dir_of(argc > 0 ? argv[0] : nullptr);
    std::cout << exe_dir_path << std::endl;
    // The update check trusts exactly this bundle.
    std::cout << join_path(exe_dir_path, "cacert.pem") << std::endl;

    Logger logger;
    try {
        logger = open_process_log(exe_dir_path, local_time(std::time(nullptr)));
    } catch (const std::exception& e) {
        report_startup_error(e.what());
        return 1;
    }

    // Failures of user actions are kept in the log.
    set_failure_log(logger);
    set_program_dir(exe_dir_path);
    prefer_xwayland();
    QApplication app(argc, argv);
    // Qt paints large fills of the first frames on the global thread pool,
    // whose threads would then idle for 30 s; a second is plenty between
    // the paints of one burst.
    QThreadPool::globalInstance()->setExpiryTimeout(1000);
    // Once start-up is over (loading, the tile's first run, the pool's threads
    // gone), give back what it freed. One coarse timer, once. The pixmap cache
    // (the style's pieces of the first paints) goes too: it would otherwise
    // wake the program 30 s after the start to age its entries.
    QTimer release_timer;
    release_timer.setTimerType(Qt::CoarseTimer);
    release_timer.setSingleShot(true);
    QObject::connect(&release_timer, &QTimer::timeout, [] {
        QPixmapCache::clear();
        release_free_memory();
    });
    release_timer.start(5000);

    MainWindow* window = nullptr;
    const bool built = construct_or_log(logger, [&] {
        WindowOptions options;
        options.title = "Tessly";
        options.width = 499;
        options.height = 466;
        window = new MainWindow(kVersion, join_path(exe_dir_path, "favicon.ico"), logger, exe_dir_path, options);
    });
    if (built) {
        // Logging out or Ctrl+C ends the program the normal way, through exit;
        // a second one while it is ending cuts it short. The window is never
        // deleted before the process ends, so the pointer stays good.
        on_quit_request([window] { window->exit(); }, [window] { window->exit_at_once(); });
        QApplication::exec();
    }

    // Worker threads may still wait on the GUI thread or on a store: wake them,
    // write out the log and leave without running static destructors under them.
    gui_call_shutdown();
    flush_log(logger);
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) { return just_one_instance(entry, argc, argv); }
