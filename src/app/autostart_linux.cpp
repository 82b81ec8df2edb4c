// Autostart on a Linux desktop: an XDG autostart entry
// $XDG_CONFIG_HOME/autostart/Tessly.desktop (default ~/.config).
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "app/autostart.h"

namespace fs = std::filesystem;

namespace {

// The entry's icon: the icon theme's "tessly" where the program is installed
// (<prefix>/bin beside <prefix>/share/icons), else the icon file beside the
// executable (a copied folder).
std::string entry_icon(const std::string& exe_path) {
    const fs::path dir = fs::path(exe_path).parent_path();
    std::error_code ec;
    if (fs::exists(dir.parent_path() / "share/icons/hicolor/256x256/apps/tessly.png", ec)) return "tessly";
    std::string icon;
    for (const char c : (dir / "favicon.ico").string()) {
        if (c == '\\') icon += '\\';  // the entry's one escape that a path may need
        icon += c;
    }
    return icon;
}

fs::path config_home() {
    // XDG base directories: a relative or empty value is ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "";
    }
    return fs::path(home) / ".config";
}

fs::path entry_path() { return config_home() / "autostart" / "Tessly.desktop"; }

}  // namespace

std::string autostart_target(const std::string&, const std::string& running_exe) { return running_exe; }

std::string autostart_command(const std::string& exe_path) {
    // Two layers, as desktop entries require: inside a quoted argument ", `, $
    // and \ take a backslash; then the value itself escapes \ (and control
    // characters) once more. A literal % is written %% (field codes).
    std::string quoted = "\"";
    for (char c : exe_path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            case '%':
                value += "%%";
                break;
            default:
                value += c;
        }
    }
    return value;
}

namespace {

// Writes the entry for exe_path; the reason when it cannot.
std::string write_entry(const std::string& exe_path) {
    const fs::path path = entry_path();
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return path.parent_path().string() + ": " + ec.message();
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Tessly\n"
         << "Comment=Desktop countdown board\n"
         << "Exec=" << autostart_command(exe_path) << "\n"
         << "Icon=" << entry_icon(exe_path) << "\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    // Written beside the entry and renamed over it: a session that starts while
    // we write never reads half a file.
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text.str();
        out.close();
        if (!out) {
            const std::string why = "cannot write " + tmp.string() + ": " + std::strerror(errno);
            fs::remove(tmp, ec);
            return why;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) {
        const std::string why = path.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return why;
    }
    return {};
}

// The value of `key` in the entry's own group, or nullopt.
std::optional<std::string> entry_value(const std::string& key) {
    std::ifstream in(entry_path());
    if (!in) return std::nullopt;
    std::string line;
    bool in_entry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') in_entry = line == "[Desktop Entry]";
        if (in_entry && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> autostart_entry() { return entry_value("Exec"); }

bool set_autostart(bool on, const std::string& exe_path) {
    const fs::path path = entry_path();
    std::error_code ec;
    if (!on) {
        fs::remove(path, ec);  // an entry that is not there is fine
        if (ec) {
            std::cerr << "关闭软件自启动失败: " << path.string() << ": " << ec.message() << std::endl;
            return false;
        }
        std::cout << "关闭软件自启动" << std::endl;
        return true;
    }
    if (const std::string why = write_entry(exe_path); !why.empty()) {
        std::cerr << "开启软件自启动失败: " << why << std::endl;
        return false;
    }
    std::cout << "开启软件自启动" << std::endl;
    std::cout << "('" << autostart_entry().value_or("") << "', 'Application')" << std::endl;
    return true;
}

AutostartCheck check_autostart(const std::string& exe_path) {
    AutostartCheck check;
    const std::optional<std::string> exec = entry_value("Exec");
    // The desktop's own switches: the entry stays, and does not start.
    const bool hidden = entry_value("Hidden") == "true";
    if (hidden || entry_value("X-GNOME-Autostart-enabled") == "false") {
        check.disabled = true;
        check.disabled_where = "桌面的自启动设置（" + entry_path().string() + " 中的 " +
                               (hidden ? "Hidden=true" : "X-GNOME-Autostart-enabled=false") + "）";
        return check;
    }
    if (exec == autostart_command(exe_path)) return check;
    check.rewritten = true;
    check.was = exec.value_or("");
    check.error = write_entry(exe_path);
    return check;
}
