/*
 * Keeps one process-wide directory string and builds UTF-8 paths from it, joining through
 * std::filesystem::path.
 */
#include "common/program_dir.h"

#include <filesystem>
#include <system_error>

#include "common/utf8_path.h"

namespace {
std::string& dir_storage() {
    // Never freed, so references from program_dir() stay valid even during static destruction.
    static std::string* dir = new std::string;
    return *dir;
}
}  // namespace

void set_program_dir(std::string dir) { dir_storage() = std::move(dir); }

const std::string& program_dir() { return dir_storage(); }

std::string join_path(const std::string& dir, const std::string& name) {
    return path_to_utf8(path_from_utf8(dir) / path_from_utf8(name));
}

std::string program_file(const std::string& name) {
    const std::filesystem::path beside = path_from_utf8(program_dir()) / path_from_utf8(name);
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return path_to_utf8(beside);
    // For "/opt/x/bin" this gives "/opt/x/share/tessly/<name>"; with a trailing slash,
    // parent_path() would strip only the slash.
    const std::filesystem::path installed =
        path_from_utf8(program_dir()).parent_path() / "share" / "tessly" / path_from_utf8(name);
    if (std::filesystem::exists(installed, ec)) return path_to_utf8(installed);
    return path_to_utf8(beside);
}
