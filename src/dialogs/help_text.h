#pragma once
// The help viewer's file work, done off the GUI thread: reading a text file as
// UTF-8 with universal line ends, and converting Markdown to HTML with md4c
// (CommonMark, no extensions).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/utf8.h"

// A help file that cannot be opened or read as text. what() is for the log;
// shown() is the short message the help window puts in place of a document.
class HelpFileError : public std::runtime_error {
public:
    HelpFileError(const std::string& what, std::string shown) : std::runtime_error(what), shown_(std::move(shown)) {}
    const std::string& shown() const { return shown_; }

private:
    std::string shown_;
};

// Larger files are refused before they are read: converting and laying out
// more would hold the window for minutes.
inline constexpr std::uintmax_t kMaxHelpFileBytes = 16u << 20;

// An opened help file; reading comes later so that the caller can show the
// path between the two steps.
class TextFile {
public:
    // Throws HelpFileError when the file cannot be opened for reading.
    explicit TextFile(const std::filesystem::path& path);
    // The whole file as UTF-8, "\r\n" and lone "\r" read as "\n". A file that
    // starts with a byte-order mark is read in the encoding it names (UTF-8 or
    // UTF-16), the mark dropped. Throws HelpFileError when the file is not
    // UTF-8 (or broken UTF-16), or is larger than kMaxHelpFileBytes.
    std::string read_all();

private:
    std::filesystem::path file_;
    std::string path_;
    std::ifstream in_;
};

// The HTML body md4c renders for the Markdown text. Throws HelpFileError when
// the parser gives up.
std::string markdown_to_html(std::string_view markdown);
