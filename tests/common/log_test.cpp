/*
 * Checks the log file's name, whole records under concurrent writing, and where a failure caught
 * by report_failure ends up. The files lie in a temporary directory and are flushed before they
 * are read back. The failure cases share two loggers and the log for failures, a setting that
 * outlives the test, so each case sets that log and empties both files before it reports.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/log_macros.h"
#include "common/report_failure.h"
#include "support/temp_dir.h"

TEST(Log, FileNameIsTheStartMinuteInTwelveDigits) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields mean January 2026; the one-digit
    // values show that each part is padded to two digits.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    EXPECT_EQ(log_file_name(t), "202601020304.log");
}

TEST(Log, RecordsFromSeveralThreadsNeverMixWithinALine) {
    const TempDir dir;
    const std::string path = dir.file("threads.log");
    {
        auto logger = make_file_logger(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&logger, t] {
                for (int i = 0; i < 2000; ++i) TLOG_INFO(logger, "thread {} record {} 后台退出", t, i);
            });
        for (auto& th : threads) th.join();
        logger->flush();
    }
    std::ifstream in(path);
    const std::regex line(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - log_test\.cpp\[line:\d+\] - INFO: thread \d record \d+ 后台退出$)");
    std::string text;
    int lines = 0;
    while (std::getline(in, text)) {
        // A record broken by another thread's text fails the match of the whole line; a lost one
        // shows in the count below, 4 threads of 2000 records each.
        ASSERT_TRUE(std::regex_match(text, line)) << text;
        ++lines;
    }
    EXPECT_EQ(lines, 8000);
}

TEST(ReportFailure, AFailureIsLoggedWhereItHappenedAndShownOnStandardErrorOnce) {
    const TempDir dir;
    const std::string own = dir.file("own.log");
    const std::string process = dir.file("process.log");
    const Logger own_logger = make_file_logger(own);
    // Writes to standard error itself, as the program's log does.
    const Logger process_logger = make_process_logger(process);
    const auto fails = [] { throw std::runtime_error("disk full"); };
    const std::string record = " - log_test.cpp[line:";
    struct Case {
        const char* what;
        std::function<void()> report;
        Logger failure_log;
        std::string log_path;  // where the record must be; empty: no log
        std::size_t stderr_lines;
    };
    // A logger passed in goes before the failure log, and with neither the text still reaches
    // standard error. A log that writes there itself must not make it two lines.
    const Case cases[] = {
        {"with a logger of its own", [&] { report_failure(own_logger, "确认", fails); }, nullptr, own, 1},
        {"with the process log for failures", [&] { report_failure("确认", fails); }, own_logger, own, 1},
        {"its own logger before the process log", [&] { report_failure(own_logger, "确认", fails); }, process_logger,
         own, 1},
        {"no log at all", [&] { report_failure("确认", fails); }, nullptr, "", 1},
        {"a log that writes to standard error itself", [&] { report_failure(process_logger, "确认", fails); }, nullptr,
         process, 1},
        {"nothing thrown", [&] { report_failure(own_logger, "确认", [] {}); }, nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_failure_log(c.failure_log);
        std::ofstream(own, std::ios::trunc).close();
        std::ofstream(process, std::ios::trunc).close();
        testing::internal::CaptureStderr();
        c.report();
        const std::string err = testing::internal::GetCapturedStderr();
        own_logger->flush();
        process_logger->flush();
        std::size_t lines = 0;
        // The search goes on one character after each match, so a message shown twice counts as 2,
        // with or without a logger's prefix before it.
        for (std::size_t at = err.find("确认: disk full\n"); at != std::string::npos;
             at = err.find("确认: disk full\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.stderr_lines) << err;
        for (const std::string& path : {own, process}) {
            const std::string log = read_file(path);
            if (path == c.log_path) {
                EXPECT_NE(log.find(record), std::string::npos) << log;
                EXPECT_NE(log.find("] - ERROR: 确认: disk full\n"), std::string::npos) << log;
            } else {
                EXPECT_EQ(log, "") << path;
            }
        }
    }
    // Later tests must not log into a file of this test's directory.
    set_failure_log(nullptr);
}
