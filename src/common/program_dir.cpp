#include "common/program_dir.h"

#include <filesystem>

namespace {
std::string& dir_storage() {
    static std::string* dir = new std::string;
    return *dir;
}
}  // namespace

void set_program_dir(std::string dir) { dir_storage() = std::move(dir); }

const std::string& program_dir() { return dir_storage(); }

std::string join_path(const std::string& dir, const std::string& name) {
    return (std::filesystem::path(dir) / name).string();
}
