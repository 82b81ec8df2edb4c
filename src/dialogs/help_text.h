#pragma once
// The help viewer's file work, done off the GUI thread: reading a text file as
// UTF-8 with universal line ends, and converting Markdown to HTML with md4c
// (CommonMark, no extensions).

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/utf8.h"

// A help file that cannot be opened or is not UTF-8 text.
class HelpFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An opened help file; reading comes later so that the caller can show the
// path between the two steps.
class TextFile {
public:
    // Throws HelpFileError when the file cannot be opened for reading.
    explicit TextFile(const std::filesystem::path& path);
    // The whole file, "\r\n" and lone "\r" read as "\n". Throws HelpFileError
    // when the file is not UTF-8.
    std::string read_all();

private:
    std::string path_;
    std::ifstream in_;
};

// The HTML body md4c renders for the Markdown text. Throws HelpFileError when
// the parser gives up.
std::string markdown_to_html(std::string_view markdown);
