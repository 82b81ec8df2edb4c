#pragma once
// What the entry needs from the operating system: the executable's folder, the
// local time, and the session's request to quit (SIGTERM/SIGINT here, console
// control events on Windows). Qt-free, one file per OS.

#include <ctime>
#include <functional>
#include <string>

// The folder that holds the running executable.
std::string executable_dir();

// The program directory, as UTF-8: on Linux the folder of the path the program
// was started by (argv[0]), or the executable's own when started by a bare
// name; on Windows always the executable's folder, because argv arrives in the
// ANSI code page and a folder named 张三 would read "??".
std::string program_dir_of(const char* argv0);

// The local calendar time of `t`.
std::tm local_time(std::time_t t);

// Calls `quit` once, from a background thread, when the session first asks the
// program to end. Every later request calls `quit_now`, also from a background
// thread, even while `quit` is still under way: it must end the process at once
// (a second Ctrl+C or SIGTERM is how a user gets out of a stuck ending).
void on_quit_request(std::function<void()> quit, std::function<void()> quit_now);
