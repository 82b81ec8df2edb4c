#include "common/log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdio>

#include "common/utf8_path.h"

namespace {

// The file name in the form the C runtime opens without loss: UTF-16 on
// Windows (spdlog built with wide file names), the bytes themselves elsewhere.
spdlog::filename_t file_name(const std::string& utf8) { return path_from_utf8(utf8).native(); }

// %* : the level name in capitals (spdlog's %l is lower case).
class UpperLevelFlag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const auto name = spdlog::level::to_string_view(msg.level);
        for (char c : name) dest.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<UpperLevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
    auto f = std::make_unique<spdlog::pattern_formatter>();
    f->add_flag<UpperLevelFlag>('*');
    f->set_pattern("%Y-%m-%d %H:%M:%S,%e - %s[line:%#] - %*: %v");
    return f;
}

Logger finish(Logger logger) {
    logger->set_level(spdlog::level::info);
    for (auto& sink : logger->sinks()) sink->set_level(spdlog::level::info);
    apply_log_format(*logger);
    // Records are few; flushing each keeps the file whole if the process is killed.
    logger->flush_on(spdlog::level::info);
    return logger;
}

}  // namespace

std::string log_file_name(const std::tm& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
    return buf;
}

void apply_log_format(spdlog::logger& logger) { logger.set_formatter(make_formatter()); }

Logger make_process_logger(const std::string& path) {
    auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file_name(path), /*truncate=*/true);
    auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    return finish(std::make_shared<spdlog::logger>("tessly", spdlog::sinks_init_list{file, err}));
}

Logger make_file_logger(const std::string& path) {
    spdlog::sink_ptr sink;
    if (path.empty())
        sink = std::make_shared<spdlog::sinks::null_sink_mt>();
    else
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file_name(path), true);
    return finish(std::make_shared<spdlog::logger>("tessly-test", sink));
}

void flush_log(const Logger& logger) { logger->flush(); }
