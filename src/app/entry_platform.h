#pragma once
// What the entry needs from the operating system: the executable's folder, the
// local time, the session's request to quit (SIGTERM/SIGINT here, console
// control events on Windows) and the report of a failed start. Qt-free, one
// file per OS.

#include <ctime>
#include <functional>
#include <string>

// The program directory, as UTF-8: the folder of the real executable, whatever
// path or link it was started by (on Linux /proc/self/exe with its links
// resolved; on Windows the module's own path, because argv arrives in the ANSI
// code page and a folder named 张三 would read "??").
std::string program_dir_of(const char* argv0);

// The user's own folder for Tessly's writable files when the program folder
// cannot be written: "$XDG_DATA_HOME/Tessly" (by default
// "~/.local/share/Tessly") on Linux, "%LOCALAPPDATA%\Tessly" on Windows. Not
// created here; empty when the system names none.
std::string user_data_dir();

// Prints what the command line asked for (help, version) or why it was
// refused: to standard output, or standard error when `error`. On Windows a
// program without a console writes to the console it was started from, when
// there is one, and shows a message box otherwise.
void print_command_line_text(const std::string& text, bool error);

// Why no window can be opened, when that is clear before the toolkit tries
// (Linux: no X server answers at DISPLAY, nor a Wayland compositor at
// WAYLAND_DISPLAY, for the platform in use, `platform` being the one named on
// the command line, if any), as one line that says what is needed; empty
// otherwise.
std::string missing_display(const std::string& platform);

// True when report_startup_error already shows the user a window (Windows);
// elsewhere the entry shows one itself once the toolkit is up.
bool startup_error_shown_in_window();

// The local calendar time of `t`.
std::tm local_time(std::time_t t);

// Calls `quit` once, from a background thread, when the session first asks the
// program to end. Every later request calls `quit_now`, also from a background
// thread, even while `quit` is still under way: it must end the process at once
// (a second Ctrl+C or SIGTERM is how a user gets out of a stuck ending).
void on_quit_request(std::function<void()> quit, std::function<void()> quit_now);

// The status of a program whose event loop has ended: 1 when a second quit
// request came while it was ending (whichever of the two ways out got there
// first), else 0.
int ending_status();

// Tells the user why the program cannot start, before any window exists: one
// line "Tessly: <text>" on standard error; on Windows also a message box that
// waits for the user, since a program without a console has no standard error
// anyone sees. `text` is UTF-8.
void report_startup_error(const std::string& text);

// Hands memory that the allocator holds free back to the system: the start-up
// (loading, the first paints) leaves freed pages that the idle program never
// reuses. Linux: glibc's malloc_trim; Windows: nothing to do.
void release_free_memory();
