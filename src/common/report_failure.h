#pragma once
// User actions that fail (a bad date, a missing schedule, a store error) end
// at the failing step and the window stays as it is. The failure is written to
// the log as an error, where it is kept (a Windows GUI program shows no
// standard error), and to standard error.

#include <exception>
#include <source_location>
#include <string_view>
#include <utility>

#include "common/log_fwd.h"

// The log for failures reported without a logger of their own: the process
// log, set once at start. Until then such failures go to standard error alone.
void set_failure_log(Logger logger);

// Reports one failure as "action: what": an error record in `logger` (the
// failure log when empty), and the same on standard error unless that logger
// already writes there. `where` is the place the record names.
void report_failure_text(const Logger& logger, std::string_view action, std::string_view what,
                         std::source_location where = std::source_location::current());

// Runs f; a std::exception from it is reported and goes no further.
template <class F>
void report_failure(const Logger& logger, const char* action, F&& f,
                    std::source_location where = std::source_location::current()) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        report_failure_text(logger, action, e.what(), where);
    }
}

template <class F>
void report_failure(const char* action, F&& f, std::source_location where = std::source_location::current()) {
    report_failure(Logger(), action, std::forward<F>(f), where);
}
