/*
 * Reads a help file as UTF-8 text and turns Markdown into HTML. The TextFile constructor opens the
 * file; read_all then checks its size, decodes it by its byte-order mark, rejects what is not
 * UTF-8 and unifies the line ends. markdown_to_html is a separate step that passes text through
 * md4c. Failures are thrown as HelpFileError, with one English text and one for the user.
 */
#include "dialogs/help_text.h"

#include <md4c-html.h>

#ifndef _WIN32
#include <QLibrary>
#endif

#include <filesystem>
#include <iterator>
#include <optional>

#include "common/utf8_path.h"

namespace {

// Appends one code point as one to four bytes: the lead byte carries the length and the top bits,
// each following byte six more. U+4E2D becomes E4 B8 AD. Surrogates are not checked here;
// utf16_to_utf8 rejects unpaired ones before calling.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 (after its byte-order mark) to UTF-8; nullopt when it is broken.
std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool little_endian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(little_endian ? (b << 8 | a) : (a << 8 | b));
    };
    std::string out;
    // Enough for the worst case: a two-byte unit gives at most three bytes, and a four-byte
    // surrogate pair gives four.
    out.reserve(bytes.size() * 3 / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // A low surrogate is valid only right after a high one, and the branch below consumes
        // those.
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= bytes.size()) return std::nullopt;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        append_utf8(out, c);
    }
    return out;
}

}  // namespace

TextFile::TextFile(const std::filesystem::path& path) : file_(path), path_(path_to_utf8(path)) {
    std::error_code ec;
    // On Linux opening a directory for reading can succeed, so it is refused before the open.
    if (std::filesystem::is_directory(path, ec))
        throw HelpFileError("cannot open " + path_ + ": is a directory", "无法打开：这是一个文件夹，不是文件。");
    in_.open(path, std::ios::binary);
    if (!in_) throw HelpFileError("cannot open " + path_, "无法打开这个文件（不存在或没有读取权限）。");
}

std::string TextFile::read_all() {
    std::error_code ec;
    // The size is asked for before reading, so an oversized regular file is refused without being
    // loaded.
    if (std::filesystem::is_regular_file(file_, ec)) {
        const std::uintmax_t size = std::filesystem::file_size(file_, ec);
        if (!ec && size > kMaxHelpFileBytes)
            throw HelpFileError(path_ + " is too large (" + std::to_string(size) + " bytes)",
                                "文件太大，无法显示（最多 16 MB）。");
    }
    std::string bytes((std::istreambuf_iterator<char>(in_)), std::istreambuf_iterator<char>());
    if (in_.bad()) throw HelpFileError("cannot read " + path_, "无法读取这个文件。");
    const std::string_view view(bytes);
    if (view.starts_with("\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
    } else if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
        // Decoded into a string of its own because view still points into bytes, which must stay
        // unchanged until the conversion is done.
        std::optional<std::string> decoded = utf16_to_utf8(view.substr(2), view[0] == '\xFF');
        if (!decoded)
            throw HelpFileError(path_ + " is not valid UTF-16 text", "文件不是有效的 UTF-16 文本，无法显示。");
        bytes = std::move(*decoded);
    }
    // Text converted from UTF-16 passes through this check as well.
    if (!is_utf8(bytes))
        throw HelpFileError(path_ + " is not UTF-8 text",
                            "文件不是 UTF-8 文本（例如 GBK 编码），无法显示。请另存为 UTF-8 后再打开。");
    std::string text;
    text.reserve(bytes.size());
    // CR LF and a lone CR both become one LF: "a\r\nb\rc" turns into "a\nb\nc". The result is
    // never longer than the input, so the reserve above suffices.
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
// md4c delivers the HTML in pieces, not null-terminated; user is the string that collects them.
void append_html(const MD_CHAR* data, MD_SIZE size, void* user) { static_cast<std::string*>(user)->append(data, size); }

using MdHtml = decltype(&md_html);

// The help is seldom opened: on Linux libmd4c-html is loaded when it first is,
// not mapped into every start. (The Windows program has it built in.)
MdHtml md_html_function() {
#ifdef _WIN32
    return &md_html;
#else
    // Resolved once per process; a null result is kept, so each later call to markdown_to_html
    // throws as well.
    static const MdHtml fn = []() -> MdHtml {
        static QLibrary& lib = *new QLibrary;  // never unloaded
        lib.setFileNameAndVersion(QStringLiteral("md4c-html"), 0);
        if (!lib.load()) return nullptr;
        return reinterpret_cast<MdHtml>(lib.resolve("md_html"));
    }();
    return fn;
#endif
}
}  // namespace

std::string markdown_to_html(std::string_view markdown) {
    const MdHtml render = md_html_function();
    if (!render)
        throw HelpFileError("libmd4c-html.so.0 could not be loaded",
                            "无法加载 libmd4c-html.so.0（显示使用说明所需），请安装 libmd4c-html0。");
    std::string html;
    html.reserve(markdown.size() + markdown.size() / 4);
    if (render(markdown.data(), static_cast<MD_SIZE>(markdown.size()), append_html, &html, 0, 0) != 0)
        throw HelpFileError("the Markdown text could not be converted", "无法转换这个 Markdown 文本。");
    return html;
}
