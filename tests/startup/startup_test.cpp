#include "app/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "common/log.h"
#include "common/log_macros.h"
#include "support/temp_dir.h"

namespace {

std::tm start_time() {
    std::tm t{};
    t.tm_year = 2021 - 1900;
    t.tm_mon = 10;
    t.tm_mday = 8;
    t.tm_hour = 11;
    t.tm_min = 5;
    return t;
}

}  // namespace

TEST(ProgramDir, IsTheDirectoryPartOfTheStartPathUnchanged) {
    struct Case {
        const char* argv0;
        const char* want;
    };
    const Case cases[] = {
        {"/opt/Tessly/Tessly", "/opt/Tessly"},
        {"./Tessly", "."},
        {"../board/./Tessly", "../board/."},
        {"/Tessly", "/"},
        {"Tessly", "/from/proc"},  // started by a bare name: the executable's own folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv0);
        EXPECT_EQ(program_dir_from_argv0(c.argv0, "/from/proc"), c.want);
    }
}

TEST(ProcessLog, CreatesTheLogFolderAndNamesTheFileByTheStartMinute) {
    TempDir dir;
    auto logger = open_process_log(dir.str(), start_time());
    TLOG_INFO(logger, "第一次运行");
    logger->flush();
    const std::string path = dir.str() + "/logs/202111081105.log";
    const std::string text = read_file(path);
    // 2021-11-08 11:00:00,123 - startup_test.cpp[line:42] - INFO: message
    const std::regex line(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - startup_test\.cpp\[line:\d+\] - INFO: 第一次运行\n$)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(ProcessLog, ASecondStartInTheSameMinuteReplacesTheFile) {
    TempDir dir;
    {
        auto first = open_process_log(dir.str(), start_time());
        TLOG_INFO(first, "from the first run");
        first->flush();
    }
    auto second = open_process_log(dir.str(), start_time());
    TLOG_INFO(second, "from the second run");
    second->flush();
    const std::string text = read_file(dir.str() + "/logs/202111081105.log");
    EXPECT_EQ(text.find("from the first run"), std::string::npos) << text;
    EXPECT_NE(text.find("from the second run"), std::string::npos);
}

TEST(ProcessLog, FailsClearlyWhenTheFolderCannotBeMade) {
    TempDir dir;
    // The program directory itself is missing: only logs/ is ever created.
    EXPECT_THROW(open_process_log(dir.str() + "/missing", start_time()), std::runtime_error);
    // A file where the folder should be.
    std::ofstream(dir.str() + "/logs") << "not a folder";
    EXPECT_THROW(open_process_log(dir.str(), start_time()), std::runtime_error);
}

TEST(ConstructOrLog, AFailingConstructionLeavesOneErrorRecord) {
    TempDir dir;
    auto logger = make_file_logger(dir.file("log"));
    EXPECT_FALSE(construct_or_log(logger, [] { throw std::runtime_error("no icon"); }));
    EXPECT_TRUE(construct_or_log(logger, [] {}));
    logger->flush();
    const std::string text = read_file(dir.file("log"));
    const std::regex error_record(R"( - [a-z_]+\.cpp\[line:\d+\] - ERROR: )");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), error_record), std::sregex_iterator()), 1)
        << text;
    EXPECT_NE(text.find("std::runtime_error: no icon"), std::string::npos) << text;
}
