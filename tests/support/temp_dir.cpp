/*
 * Makes and removes uniquely named test directories, and reads files back byte for byte.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() / ("tessly-test-" + std::to_string(rd()));
        // False means the name already exists, so another is drawn.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    // With an error code remove_all does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
