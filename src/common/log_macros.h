#pragma once
// Writing records: the TLOG_* macros and spdlog with them. Include this in the
// .cpp files that log, never in a header: spdlog is heavy to compile, and the
// headers need only the logger's type from common/log_fwd.h.

#include <spdlog/spdlog.h>

#include "common/log_fwd.h"

#define TLOG_INFO(logger, ...) SPDLOG_LOGGER_INFO(logger, __VA_ARGS__)
#define TLOG_ERROR(logger, ...) SPDLOG_LOGGER_ERROR(logger, __VA_ARGS__)
