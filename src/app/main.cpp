// Tessly's entry: the command line, the toolkit, the program and data folders,
// the single-instance guard of the data folder (a second start asks the running
// one to show itself), the certificate bundle, the log, then the main window
// and the event loop.

#ifdef __linux__
#include <malloc.h>
#endif

#include <QApplication>
#include <QMessageBox>
#include <QPixmapCache>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/entry_platform.h"
#include "app/main_window.h"
#include "app/qt_translation.h"
#include "app/second_start.h"
#include "app/startup.h"
#include "app/toolkit_start.h"
#include "common/gui_call.h"
#include "common/log.h"
#include "common/log_macros.h"
#include "common/program_dir.h"
#include "common/report_failure.h"
#include "common/single_instance.h"
#include "dialogs/line_edit_accessible.h"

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

// A start that cannot go on: standard error, and a window where there is a
// screen to show it on.
int fail_start(const std::string& text) {
    report_startup_error(text);
    const QString platform = QGuiApplication::platformName();
    if (!startup_error_shown_in_window() && platform != QLatin1String("offscreen") &&
        platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Tessly"), QString::fromStdString(text));
    return 1;
}

int entry(int argc, char** argv, const std::string& platform) {
    if (const std::string why = missing_display(platform); !why.empty()) {
        std::cerr << "Tessly: " << why << std::endl;
        return 1;
    }
    prefer_xwayland();
    ToolkitStart toolkit_start;
    QApplication app(argc, argv);
    toolkit_start.done();
    install_line_edit_accessibility();

    // The program's own files are read where it is installed; the files it
    // writes go beside it when it may write there, else to the user's folder.
    const std::string program_dir = program_dir_of(argc > 0 ? argv[0] : nullptr);
    set_program_dir(program_dir);
    // Before any message box, so that even the first refusal says "确定".
    load_qt_translation();
    DataFolder data;
    try {
        data = choose_data_folder(program_dir, user_data_dir());
    } catch (const std::exception& e) {
        return fail_start(e.what());
    }
    // One Tessly per user and data folder: a second start shows the running
    // one; any other refusal says why.
    const GuardResult guard = take_single_instance_guard(data.dir);
    const SecondStartChannel channel = second_start_channel(data.dir);
    const StartVerdict verdict = judge_start(guard, data.dir, [&] { return ask_to_show(channel.name); });
    if (!verdict.output.empty()) std::cout << verdict.output << std::endl;
    if (!verdict.refusal.empty()) return fail_start(verdict.refusal);
    if (!verdict.run) return verdict.status;
    std::cout << program_dir << std::endl;
    // The update check trusts exactly this bundle.
    std::cout << program_file("cacert.pem") << std::endl;

    Logger logger;
    try {
        logger = open_process_log(data.dir, local_time(std::time(nullptr)));
    } catch (const std::exception& e) {
        return fail_start(e.what());
    }
    if (data.beside_program) {
        TLOG_INFO(logger, "data folder: {} (the program folder)", data.dir);
    } else {
        TLOG_INFO(logger, "data folder: {} (the program folder {} cannot be written)", data.dir, program_dir);
    }

    // Failures of user actions are kept in the log.
    set_failure_log(logger);
    // Qt paints large fills of the first frames on the global thread pool,
    // whose threads would then idle for 30 s; a second is plenty between
    // the paints of one burst.
    QThreadPool::globalInstance()->setExpiryTimeout(1000);
    // No pixmap cache: the style keys the pieces it caches by each widget's
    // own palette, so every dialog opened cached new pieces that were never
    // used again, up to the cache's 10 MB (measured: 34 KB more with each
    // schedule added and deleted through its dialogs; flat without it).
    QPixmapCache::setCacheLimit(0);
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
        window = new MainWindow(kVersion, program_file("favicon.ico"), logger, data.dir, options);
    });
    std::unique_ptr<SecondStartListener> listener;
    if (built) {
        // Logging out or Ctrl+C ends the program the normal way, through exit;
        // a second one while it is ending cuts it short. The window is never
        // deleted before the process ends, so the pointer stays good.
        on_quit_request([window] { window->exit(); }, [window] { window->exit_at_once(); });
        // A second start shows the main window, as the tray's "主页" does.
        if (!channel.note.empty()) TLOG_INFO(logger, "second start: {}", channel.note);
        std::string channel_error;
        listener = listen_for_second_start(
            channel.name, [window] { window->show_(); }, channel_error);
        if (!listener) TLOG_INFO(logger, "a second start cannot reach this one: {}", channel_error);
        QApplication::exec();
        // A slider's last position may still be on its way to the disk.
        window->flush_stores();
    }

    // Worker threads may still wait on the GUI thread or on a store: wake them,
    // write out the log and leave without running static destructors under them.
    gui_call_shutdown();
    flush_log(logger);
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(ending_status());
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __linux__
    // One malloc arena for every thread: each worker thread would otherwise
    // get one of its own, pages that stay resident while the program idles,
    // for threads that allocate little and seldom.
    mallopt(M_ARENA_MAX, 1);
#endif
    // Help, the version and a wrong option are answered before anything else,
    // so that they never touch a file or meet the guard.
    const CommandLine command = read_command_line(std::vector<std::string>(argv, argv + argc), kVersion);
    switch (command.action) {
        case CommandLine::help:
        case CommandLine::version:
            print_command_line_text(command.text, false);
            return 0;
        case CommandLine::refused:
            print_command_line_text(command.text, true);
            return kUsageExitStatus;
        case CommandLine::run:
            break;
    }
    return entry(argc, argv, command.platform);
}
