#pragma once
// Start-up steps that need no window: the program directory, the certificate
// bundle's path, the log folder and file, and the report of a main window that
// failed to construct.

#include <ctime>
#include <functional>
#include <string>

#include "common/log_fwd.h"

// The directory part of the path the executable was started by, unchanged;
// when that is empty (started by a bare name found on PATH), `executable_dir`.
std::string program_dir_from_argv0(const std::string& argv0, const std::string& executable_dir);

// "<dir>/logs/" is created if missing (its parent is not), and the log file
// "<dir>/logs/YYYYMMDDhhmm.log" opened anew. Throws std::runtime_error (with
// the path and the reason) when either cannot be created.
Logger open_process_log(const std::string& exe_dir, const std::tm& local_start);

// Runs `construct`; an exception escaping it is written to the log as one
// ERROR record with its description. Returns false in that case.
bool construct_or_log(const Logger& logger, const std::function<void()>& construct);
