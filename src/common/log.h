#pragma once
// The process log: one spdlog logger writing every record to a file and to
// standard error, threshold info, in the form
//   2021-11-08 11:00:00,123 - main.cpp[line:42] - INFO: message
// Records are written only through the TLOG_* macros of common/log_macros.h
// (they carry the source file and line). Neither this header nor
// common/log_fwd.h (the logger's type, for other headers) includes spdlog.

#include <ctime>
#include <string>

#include "common/log_fwd.h"

// "YYYYMMDDhhmm.log" for a local start time.
std::string log_file_name(const std::tm& local_start);

// Sets the line format above on every sink of the logger.
void apply_log_format(spdlog::logger& logger);

// The process log on `path` (emptied if it exists) and standard error.
// Throws spdlog::spdlog_ex when the file cannot be created.
Logger make_process_logger(const std::string& path);

// A logger with the process format that writes to the given file only
// (tests read it back), or nowhere when path is empty.
Logger make_file_logger(const std::string& path);

// Writes out what the logger still holds, for code that ends the process or
// reads the file back without including spdlog.
void flush_log(const Logger& logger);
