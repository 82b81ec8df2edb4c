#include "dialogs/help_text.h"

#include <md4c-html.h>

#include <filesystem>
#include <iterator>

#include "common/utf8_path.h"

TextFile::TextFile(const std::filesystem::path& path) : path_(path_to_utf8(path)) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw HelpFileError("cannot open " + path_ + ": is a directory");
    in_.open(path, std::ios::binary);
    if (!in_) throw HelpFileError("cannot open " + path_);
}

std::string TextFile::read_all() {
    std::string bytes((std::istreambuf_iterator<char>(in_)), std::istreambuf_iterator<char>());
    if (in_.bad()) throw HelpFileError("cannot read " + path_);
    if (!is_utf8(bytes)) throw HelpFileError(path_ + " is not UTF-8 text");
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

namespace {
void append_html(const MD_CHAR* data, MD_SIZE size, void* user) { static_cast<std::string*>(user)->append(data, size); }
}  // namespace

std::string markdown_to_html(std::string_view markdown) {
    std::string html;
    html.reserve(markdown.size() + markdown.size() / 4);
    if (md_html(markdown.data(), static_cast<MD_SIZE>(markdown.size()), append_html, &html, 0, 0) != 0)
        throw HelpFileError("the Markdown text could not be converted");
    return html;
}
