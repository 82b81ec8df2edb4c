#pragma once
// Starting Tessly with the user's session: the HKCU Run value "Tessly" on
// Windows (autostart_win.cpp), an XDG autostart desktop entry on Linux
// (autostart_linux.cpp). Qt-free, so the Windows side is built and tested by
// the mingw cross-build.

#include <optional>
#include <string>

// The executable the session should start: on Windows the program directory
// joined with "Tessly.exe"; on Linux the running executable's path.
std::string autostart_target(const std::string& program_folder, const std::string& running_exe);

// The entry's data for an executable, quoted so that a path with spaces starts
// that executable and nothing else: the Run value's data on Windows, the
// desktop entry's Exec= value on Linux.
std::string autostart_command(const std::string& exe_path);

// Turns autostart on for exe_path, or off. On prints "开启软件自启动" and then the
// entry read back with its type; off prints "关闭软件自启动" (an entry that is not
// there counts as removed). A failure is reported on standard error and gives
// false; nothing is left half-written.
bool set_autostart(bool on, const std::string& exe_path);

// The entry as it is stored now (the Run value's data, or the desktop entry's
// Exec= value); nullopt when there is none.
std::optional<std::string> autostart_entry();

// The entry checked against the running program, at start when auto_run is
// 1, so that the check box tells the truth.
struct AutostartCheck {
    bool rewritten = false;      // it was missing or started something else: now it starts exe_path
    std::string was;             // rewritten: the entry before (empty: there was none)
    std::string error;           // the rewrite failed: why
    bool disabled = false;       // the system's own switch keeps it from starting: left as it is
    std::string disabled_where;  // disabled: where that switch was turned off, for the user
};

// An entry that starts anything but exe_path, quoted as autostart_command
// writes it (another path, the quotes missing), or none at all, is rewritten;
// one the system's own switch has turned off (Windows' StartupApproved\Run
// value with an odd first byte; a desktop entry with Hidden=true or
// X-GNOME-Autostart-enabled=false) is left alone and reported. Prints nothing.
AutostartCheck check_autostart(const std::string& exe_path);
