#pragma once
// A failure as the user reads it: the reason in the program's language and,
// when a file is concerned, its path as the system writes it. What the
// developer needs (the job, the thread, SQLite's own words) goes to the log.

#include <QString>
#include <exception>
#include <string>

// "文件被其他程序占用（C:\Users\张三\Tessly\my_setting.sqlite）"; the reason alone
// when `file` is empty.
QString failure_reason_text(const std::exception& e, const std::string& file = {});
