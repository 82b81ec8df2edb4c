#pragma once
// Paths are carried as UTF-8 text everywhere in Tessly. A std::filesystem::path
// made from a plain std::string reads it in the ANSI code page on Windows, so a
// folder named 张三 would turn into "??": convert through char8_t instead.

#include <filesystem>
#include <string>

inline std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
