#pragma once
// The single-instance guard: one Tessly per user and data folder. Linux holds
// a write lock (fcntl) on "tessly.lock" in the data folder; Windows holds a
// mutex in the session's Local\ namespace named with the user's SID and the
// data folder, and a lock on the same file (for other users and sessions on a
// shared folder). Each is released by the system when the process ends,
// kill -9 included, so a crash never keeps the next start out. No network port: two
// users of one machine, or two portable copies with their own folders, each
// run their own Tessly. Qt-free.

#include <functional>
#include <string>

enum class GuardOutcome {
    acquired,  // this process now holds the data folder
    held,      // another process holds it
    failed,    // the lock cannot be taken at all; `error` says why
};

struct GuardResult {
    GuardOutcome outcome = GuardOutcome::failed;
    std::string lock;          // what was locked: the lock file, or the mutex's name
    std::string error;         // failed: the system's reason
    long holder_pid = 0;       // held: the holding process where the system names it, else 0
    bool holder_is_us = true;  // held: false when the holder runs as another user
    std::string holder_user;   // held by another user: its name (or number)
};

// The lock file (or mutex) for `data_dir` is taken and kept until the process
// ends; it is never inherited by a program Tessly starts.
GuardResult take_single_instance_guard(const std::string& data_dir);

// A short text that stands for the data folder in per-folder names (the
// second-start channel, the mutex): a hash of its real, absolute path (on
// Windows of that path in lower case), 16 hex digits.
std::string data_folder_key(const std::string& data_dir);

// What the running Tessly said when a second start asked it to show itself.
enum class ShowAnswer {
    shown,        // it showed its main window
    unreachable,  // no channel there, or one that is not that user's own
    silent,       // it took the request and did not answer in time (stopped, hung)
};

// What a start does once the guard has been tried.
struct StartVerdict {
    bool run = false;     // true: go on and start
    int status = 0;       // otherwise the exit status
    std::string output;   // a line for standard output ("程序已经在运行了")
    std::string refusal;  // a refusal for the user (a message box and standard error), naming the data folder
};

// `ask` asks the running Tessly of this user and data folder to show itself;
// it is called only when the guard is held.
StartVerdict judge_start(const GuardResult& guard, const std::string& data_dir, const std::function<ShowAnswer()>& ask);
