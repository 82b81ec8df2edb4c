/*
 * Works out where the program lives, picks one folder for what it writes, opens the log there and
 * guards the building of the main window. The functions share no state; the order lies in their
 * arguments, as the chosen folder feeds open_process_log, whose Logger construct_or_log needs.
 * Trouble with folders or the log file is thrown as std::runtime_error, while a failed
 * construction is logged and returned as false.
 */
#include "app/startup.h"

#include <cxxabi.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "common/log.h"
#include "common/log_macros.h"
#include "common/utf8_path.h"

std::string real_program_dir(const std::string& exe_path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path_from_utf8(exe_path), ec);
    // canonical fails when the path does not exist, for one; the parent is then taken from the
    // text of the path, links unresolved.
    const std::filesystem::path exe = ec ? path_from_utf8(exe_path) : real;
    return path_to_utf8(exe.parent_path());
}

bool folder_writable(const std::string& dir) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The clock count keeps the name from matching an existing file, which the stream would
    // truncate and the removal delete.
    const std::filesystem::path probe = path_from_utf8(dir) / (".tessly-write-test-" + std::to_string(stamp));
    bool made = false;
    {
        std::ofstream file(probe, std::ios::binary);
        // Opening can succeed on a full disk, so one byte is written and flushed to bring that
        // failure out here.
        made = file.good() && (file << "x").flush().good();
    }
    std::error_code ec;
    // The stream's block has closed the file by now. A failed removal is ignored and does not
    // change the answer.
    std::filesystem::remove(probe, ec);
    return made;
}

DataFolder choose_data_folder(const std::string& program_dir, const std::string& user_data_dir,
                              const std::function<bool(const std::string&)>& writable) {
    // When this succeeds, `user_data_dir` is neither examined nor created, so it may be empty.
    if (writable(program_dir)) return {program_dir, true};
    // Stores beside the program that cannot be written (a full disk, say) are
    // the user's schedules: starting afresh elsewhere would hide them, and
    // what is entered next would go to the other folder.
    std::error_code exists_ec;
    // Either store is enough to stop the start.
    for (const char* store : {"my_db.sqlite", "my_setting.sqlite"}) {
        if (std::filesystem::exists(path_from_utf8(program_dir) / store, exists_ec))
            throw std::runtime_error(
                "程序目录 " + program_dir +
                " 中有 Tessly 的数据（my_db.sqlite、my_setting.sqlite），但无法写入"
                "（磁盘已满，或文件夹只读）。\n请腾出磁盘空间或允许写入该文件夹后，再启动 Tessly。\n"
                "The program folder " +
                program_dir + " holds Tessly's data but cannot be written.");
    }
    const std::string refused = "the program folder " + program_dir + " cannot be written, ";
    if (user_data_dir.empty()) throw std::runtime_error(refused + "and there is no user data folder to use instead");
    std::error_code ec;
    const std::filesystem::path dir = path_from_utf8(user_data_dir);
    if (!std::filesystem::is_directory(dir, ec)) {
        // The check above can leave an error for a folder that is merely missing.
        ec.clear();
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir))
            throw std::runtime_error(refused + "and the data folder " + user_data_dir + " cannot be created" +
                                     (ec ? ": " + ec.message() : ": something else is in its place"));
    }
    // A folder that already existed may still be read-only, so it gets the same test.
    if (!writable(user_data_dir))
        throw std::runtime_error(refused + "and neither can the data folder " + user_data_dir);
    return {user_data_dir, false};
}

Logger open_process_log(const std::string& data_dir, const std::tm& local_start) {
    const std::string logs = data_dir + "/logs/";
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
    // This sees only the exception being handled, so the function must be called from inside a
    // catch block.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "unknown exception";
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    // "St13runtime_error" becomes "std::runtime_error".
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
        // What lands here has no what(), so the type stands alone: `throw 42` is logged as "int".
        TLOG_ERROR(logger, "Traceback (most recent call last):\n  constructing MainWindow\n{}",
                   current_exception_type());
    }
    return false;
}
