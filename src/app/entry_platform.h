#pragma once
// What the entry needs from the operating system: the executable's folder, the
// local time, the session's request to quit (SIGTERM/SIGINT here, console
// control events on Windows) and the report of a failed start. Qt-free, one
// file per OS.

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

// Tells the user why the program cannot start, before any window exists: one
// line "Tessly: <text>" on standard error; on Windows also a message box that
// waits for the user, since a program without a console has no standard error
// anyone sees. `text` is UTF-8.
void report_startup_error(const std::string& text);

// Hands memory that the allocator holds free back to the system: the start-up
// (loading, the first paints) leaves freed pages that the idle program never
// reuses. Linux: glibc's malloc_trim; Windows: nothing to do.
void release_free_memory();
