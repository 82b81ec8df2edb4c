#include "common/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/log_macros.h"
#include "support/temp_dir.h"

TEST(Log, FileNameIsTheStartMinuteInTwelveDigits) {
    std::tm t{};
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
        ASSERT_TRUE(std::regex_match(text, line)) << text;
        ++lines;
    }
    EXPECT_EQ(lines, 8000);
}
