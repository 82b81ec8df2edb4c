#include "app/startup.h"

#include <cxxabi.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "common/log.h"
#include "common/log_macros.h"
#include "common/utf8_path.h"

std::string program_dir_from_argv0(const std::string& argv0, const std::string& executable_dir) {
#ifdef _WIN32
    const auto slash = argv0.find_last_of("/\\");
#else
    const auto slash = argv0.find_last_of('/');
#endif
    if (slash == std::string::npos) return executable_dir;
    if (slash == 0) return "/";
    return argv0.substr(0, slash);
}

Logger open_process_log(const std::string& exe_dir, const std::tm& local_start) {
    const std::string logs = exe_dir + "/logs/";
    std::error_code ec;
    if (!std::filesystem::is_directory(path_from_utf8(logs), ec)) {
        std::filesystem::create_directory(path_from_utf8(logs), ec);
        if (ec) throw std::runtime_error("cannot create the log folder " + logs + ": " + ec.message());
    }
    const std::string path = logs + log_file_name(local_start);
    try {
        return make_process_logger(path);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot open the log file " + path + ": " + e.what());
    }
}

namespace {

std::string current_exception_type() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "unknown exception";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : type->name();
}

}  // namespace

bool construct_or_log(const Logger& logger, const std::function<void()>& construct) {
    try {
        construct();
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR(logger, "Traceback (most recent call last):\n  constructing MainWindow\n{}: {}",
                   current_exception_type(), e.what());
    } catch (...) {
        TLOG_ERROR(logger, "Traceback (most recent call last):\n  constructing MainWindow\n{}",
                   current_exception_type());
    }
    return false;
}
