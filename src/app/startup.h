#pragma once
// Start-up steps that need no window: the program directory, the folder that
// holds the writable files, the certificate bundle's path, the log folder and
// file, and the report of a main window that failed to construct.

#include <ctime>
#include <functional>
#include <string>

#include "common/log_fwd.h"

// The folder of the real executable: `exe_path` (on Linux "/proc/self/exe")
// with every symbolic link resolved, so that a start through a link in ~/bin
// still finds the program's own files. `exe_path` itself when it cannot be
// resolved.
std::string real_program_dir(const std::string& exe_path);

// Whether a file can be created in `dir` (a probe file is made and removed):
// what counts is the folder as this process sees it, read-only mounts and
// access rules included.
bool folder_writable(const std::string& dir);

// Where this start keeps its writable files (the stores, the logs, update.txt).
struct DataFolder {
    std::string dir;
    bool beside_program = true;  // false: the user's data folder
};

// Decided once per start: the program folder when it can be written (portable
// use and every existing install); otherwise `user_data_dir` (created with its
// parents when missing). Throws std::runtime_error naming both folders when
// neither can be written, and naming the program folder when it holds the
// stores but cannot be written. `writable` is a seam for tests.
DataFolder choose_data_folder(const std::string& program_dir, const std::string& user_data_dir,
                              const std::function<bool(const std::string&)>& writable = folder_writable);

// "<dir>/logs/" is created if missing (its parent is not), and the log file
// "<dir>/logs/YYYYMMDDhhmm.log" opened anew. Throws std::runtime_error (with
// the path and the reason) when either cannot be created.
Logger open_process_log(const std::string& data_dir, const std::tm& local_start);

// Runs `construct`; an exception escaping it is written to the log as one
// ERROR record with its description. Returns false in that case.
bool construct_or_log(const Logger& logger, const std::function<void()>& construct);
