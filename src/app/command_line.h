#pragma once
// Tessly's command line: --help and --version, and the toolkit's own options
// (-platform, -style, …), which pass through to the toolkit. Read before
// anything is written, the guard included, so that asking for help never
// touches a file.

#include <string>
#include <vector>

struct CommandLine {
    enum Action {
        run,      // start the program
        help,     // print `text` on standard output, exit 0
        version,  // print `text` on standard output, exit 0
        refused,  // print `text` (why, then the usage) on standard error, exit 2
    };
    Action action = run;
    std::string text;
    // The platform named by -platform, when given (the display check needs it).
    std::string platform;
};

inline constexpr int kUsageExitStatus = 2;

// `args` are the whole command line, the program's own name first, as UTF-8.
// The usage names the command by that first word's file name.
CommandLine read_command_line(const std::vector<std::string>& args, const std::string& version);
