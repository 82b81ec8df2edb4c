#pragma once
// The logger's type for the headers that pass a logger along: spdlog's class by
// a forward declaration. Headers include this rather than common/log.h, so a
// change to the log's functions rebuilds only the files that call them.

#include <memory>

namespace spdlog {
class logger;
}

using Logger = std::shared_ptr<spdlog::logger>;
