#include "common/program_dir.h"

#include "common/utf8_path.h"

namespace {
std::string& dir_storage() {
    static std::string* dir = new std::string;
    return *dir;
}
}  // namespace

void set_program_dir(std::string dir) { dir_storage() = std::move(dir); }

const std::string& program_dir() { return dir_storage(); }

std::string join_path(const std::string& dir, const std::string& name) {
    return path_to_utf8(path_from_utf8(dir) / path_from_utf8(name));
}
