// A developer's window on the tile: opens (creating on first run) the two
// stores of a program directory and shows the tile as the program would, or
// stores a schedule or a setting in them and exits.
//
//   tessly-tile-preview DIR                  show the tile; a line "refresh"
//                                            on standard input redraws it, as
//                                            the editor does after a save
//   tessly-tile-preview DIR --add NAME DATE  store a schedule dated DATE
//   tessly-tile-preview DIR --set KEY INT    store an integer setting
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/log.h"
#include "common/program_dir.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_record.h"
#include "tile/tasks.h"
#include "tile/tile.h"

namespace {

int usage() {
    std::cerr << "usage: tessly-tile-preview DIR [--add NAME DATE | --set KEY INT]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string dir = argv[1];
    const std::string mode = argc > 2 ? argv[2] : "";
    if (!mode.empty() && argc != 5) return usage();

    std::filesystem::create_directories(std::filesystem::path(dir) / "logs");
    set_program_dir(dir);
    Logger logger = make_process_logger(dir + "/logs/tile-preview.log");
    first_run_if_needed(dir, logger);
    // On the heap for the life of the process: their workers must not be
    // joined in static destructors.
    auto* mydb_dict = new KeyValueStore(task_store_path(dir), logger);
    auto* mysetting_dict = new KeyValueStore(settings_store_path(dir), logger);

    if (mode == "--add") {
        const auto date = parse_date(argv[4]);
        if (!date) {
            std::cerr << "not a date: " << argv[4] << "\n";
            return 2;
        }
        const TaskRecord record = make_record(argv[3], argv[4], *date, local_now());
        mydb_dict->set(record.name, record.to_value());
        return 0;
    }
    if (mode == "--set") {
        write_setting(*mysetting_dict, argv[3], std::int64_t{std::stoll(argv[4])});
        return 0;
    }
    if (!mode.empty()) return usage();

    QApplication app(argc, argv);
    const WindowOptions options = tile_window_options(*mysetting_dict, logger);
    auto* tile = new Tile("#000000", dir, mydb_dict, mysetting_dict, logger, options);
    QObject::connect(tile, &Tile::edit_requested,
                     [](const TaskRecord& record) { std::cout << "edit " << record.name << std::endl; });
    // The store may have been changed by another run (--add): redraw on request.
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, [tile, input] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input->setEnabled(false);
            return;
        }
        if (line == "refresh") tile->tasks->refresh_tasks();
    });
    const int code = app.exec();
    flush_log(logger);
    std::fflush(nullptr);
    _exit(code);
}
