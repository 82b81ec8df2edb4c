#pragma once
// The process log: one spdlog logger writing every record to a file and to
// standard error, threshold info, in the form
//   2021-11-08 11:00:00,123 - main.cpp[line:42] - INFO: message
// Log only through the TLOG_* macros: they carry the source file and line.

#include <spdlog/spdlog.h>

#include <ctime>
#include <memory>
#include <string>

#define TLOG_INFO(logger, ...) SPDLOG_LOGGER_INFO(logger, __VA_ARGS__)
#define TLOG_ERROR(logger, ...) SPDLOG_LOGGER_ERROR(logger, __VA_ARGS__)

using Logger = std::shared_ptr<spdlog::logger>;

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
