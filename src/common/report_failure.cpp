/*
 * Sends one failure to a logger and to standard error, using the mutex-guarded fallback logger
 * when the caller passes none.
 */
#include "common/report_failure.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>

namespace {

std::mutex failure_log_mutex;
Logger failure_log;

// Matches only the plain stderr sinks; a logger with a colour sink still gets the extra std::cerr
// line.
bool writes_to_stderr(const spdlog::logger& logger) {
    return std::any_of(logger.sinks().begin(), logger.sinks().end(), [](const spdlog::sink_ptr& sink) {
        return std::dynamic_pointer_cast<spdlog::sinks::stderr_sink_mt>(sink) ||
               std::dynamic_pointer_cast<spdlog::sinks::stderr_sink_st>(sink);
    });
}

}  // namespace

void set_failure_log(Logger logger) {
    const std::lock_guard lock(failure_log_mutex);
    failure_log = std::move(logger);
}

void report_failure_text(const Logger& logger, std::string_view action, std::string_view what,
                         std::source_location where) {
    // A shared copy keeps the logger alive while it writes, even if set_failure_log() replaces it
    // meanwhile, and the lock is held only for copying.
    Logger log = logger;
    if (!log) {
        const std::lock_guard lock(failure_log_mutex);
        log = failure_log;
    }
    if (log) {
        log->log(spdlog::source_loc{where.file_name(), static_cast<int>(where.line()), where.function_name()},
                 spdlog::level::err, "{}: {}", action, what);
        if (writes_to_stderr(*log)) return;
    }
    std::cerr << action << ": " << what << std::endl;
}
