#pragma once
// A failure as the user reads it: the reason in the program's language and,
// when a file is concerned, its path as the system writes it. The store says
// what kind of failure it met (StoreFailure) and keeps SQLite's words; what the
// developer needs (the job, the thread, those words) goes to the log.

#include <QString>
#include <exception>
#include <string>

class ResetError;

// "文件被其他程序占用（C:\Users\张三\Tessly\my_setting.sqlite）"; the reason alone
// when `file` is empty. A failure of no known kind is told in its own words.
QString failure_reason_text(const std::exception& e, const std::string& file = {});

// A restore of defaults that changed nothing: "未做任何更改：设置文件
// my_setting.sqlite 无法写入（文件被其他程序占用）".
QString reset_failure_text(const ResetError& e);
