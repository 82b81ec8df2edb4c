#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "common/log.h"
#include "common/log_macros.h"
#include "support/temp_dir.h"

namespace {

// Gives 2021-11-08 11:05. Months in std::tm count from 0 and years from 1900, so tm_mon 10 is
// November, and the log tests expect the file name 202111081105.log.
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

// Where a start keeps its files. The program is installed as <root>/prog/Tessly
// and may be started through <root>/bin/tessly, a link to it; the user's data
// folder is <root>/home/.local/share/Tessly. Folders listed as read-only refuse
// every write, as a read-only mount or "Program Files" does.
TEST(DataFolder, BesideTheProgramWhenItCanBeWrittenElseTheUsersFolder) {
    enum class UserFolder { missing, file };
    struct Case {
        const char* name;
        bool through_link;
        std::set<std::string> read_only;  // "prog", "data"
        UserFolder user = UserFolder::missing;
        const char* want;             // "prog", "data", or the start fails: a text both folders' names go with
        const char* store = nullptr;  // a store file already in the program folder
    };
    // A want of "prog" or "data" names the folder to be chosen; other texts are looked for in the
    // error message.
    const Case cases[] = {
        {"writable program folder", false, {}, UserFolder::missing, "prog"},
        {"read-only program folder", false, {"prog"}, UserFolder::missing, "data"},
        {"neither can be written", false, {"prog", "data"}, UserFolder::missing, "cannot be written"},
        {"data folder is a file", false, {"prog"}, UserFolder::file, "cannot be created"},
        {"started through a link", true, {}, UserFolder::missing, "prog"},
        {"through a link, read-only", true, {"prog"}, UserFolder::missing, "data"},
        // A full disk under a portable folder: its schedules are not swapped for an empty folder.
        {"read-only program folder holding the schedules",
         false,
         {"prog"},
         UserFolder::missing,
         "holds Tessly's data",
         "my_db.sqlite"},
        {"read-only program folder holding the settings",
         false,
         {"prog"},
         UserFolder::missing,
         "holds Tessly's data",
         "my_setting.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::filesystem::path prog = root.path() / "prog";
        const std::filesystem::path data = root.path() / "home/.local/share/Tessly";
        std::filesystem::create_directories(prog);
        // This is the single entry in the program folder when no store file is added, which the
        // count of 1 after a successful choice relies on.
        std::ofstream(prog / "Tessly") << "#!/bin/sh\n";
        std::filesystem::create_directories(root.path() / "bin");
        std::filesystem::create_symlink(prog / "Tessly", root.path() / "bin/tessly");
        if (c.store) std::ofstream(prog / c.store) << "";
        // A regular file takes the place of the data folder, so the folder cannot be created there
        // even though its parent exists.
        if (c.user == UserFolder::file) {
            std::filesystem::create_directories(data.parent_path());
            std::ofstream(data) << "not a folder";
        }
        // Refuses the listed folders by comparing whole paths and asks the real probe about the
        // rest. A folder that is not listed must therefore really exist and accept a file.
        const auto writable = [&](const std::string& dir) {
            const std::filesystem::path p(dir);
            if (p == prog && c.read_only.count("prog")) return false;
            if (p == data && c.read_only.count("data")) return false;
            return folder_writable(dir);
        };
        const std::string started_by = (c.through_link ? root.path() / "bin/tessly" : prog / "Tessly").string();
        const std::string program_dir = real_program_dir(started_by);
        // The link lies in bin, so taking the parent of the path the program was started by would
        // give the wrong folder.
        EXPECT_EQ(program_dir, prog.string());
        const std::string want = c.want;
        if (want == "prog" || want == "data") {
            const DataFolder chosen = choose_data_folder(program_dir, data.string(), writable);
            EXPECT_EQ(chosen.dir, (want == "prog" ? prog : data).string());
            EXPECT_EQ(chosen.beside_program, want == "prog");
            // The user's folder is made only when it is used.
            EXPECT_EQ(std::filesystem::is_directory(data), want == "data");
            // The probe leaves nothing behind.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prog), {}), 1);
        } else {
            try {
                choose_data_folder(program_dir, data.string(), writable);
                // ADD_FAILURE records the failure and goes on, so the remaining rows still run;
                // FAIL would return from the test.
                ADD_FAILURE() << "the start went on";
            } catch (const std::runtime_error& e) {
                const std::string text = e.what();
                EXPECT_NE(text.find(want), std::string::npos) << text;
                // Whatever the reason, the message has to tell the user which program folder was
                // tried.
                EXPECT_NE(text.find(prog.string()), std::string::npos) << text;
                if (c.store) {
                    // Nothing was made in the user's folder.
                    EXPECT_FALSE(std::filesystem::exists(data));
                } else {
                    EXPECT_NE(text.find(data.string()), std::string::npos) << text;
                }
            }
        }
    }
}

TEST(DataFolder, TheWriteProbeSeesAFolderThatCannotBeWritten) {
    TempDir dir;
    EXPECT_TRUE(folder_writable(dir.str()));
    // A missing folder counts as not writable, and the probe must not create it: the next check
    // would find it.
    EXPECT_FALSE(folder_writable(dir.str() + "/missing"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ProcessLog, CreatesTheLogFolderAndNamesTheFileByTheStartMinute) {
    TempDir dir;
    auto logger = open_process_log(dir.str(), start_time());
    TLOG_INFO(logger, "第一次运行");
    // The file is read back while the logger is still open, so its records have to be written out
    // first.
    logger->flush();
    const std::string path = dir.str() + "/logs/202111081105.log";
    const std::string text = read_file(path);
    // 2021-11-08 11:00:00,123 - startup_test.cpp[line:42] - INFO: message
    const std::regex line(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - startup_test\.cpp\[line:\d+\] - INFO: 第一次运行\n$)");
    // regex_match has to cover the whole text, so a second record or a stray header line would
    // fail here.
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(ProcessLog, ASecondStartInTheSameMinuteReplacesTheFile) {
    TempDir dir;
    {
        // The inner block drops the first logger before the second opens the same name, as when
        // one run ends before the next.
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
    // The exception stays inside construct_or_log: the caller gets false and goes on.
    EXPECT_FALSE(construct_or_log(logger, [] { throw std::runtime_error("no icon"); }));
    EXPECT_TRUE(construct_or_log(logger, [] {}));
    logger->flush();
    const std::string text = read_file(dir.file("log"));
    const std::regex error_record(R"( - [a-z_]+\.cpp\[line:\d+\] - ERROR: )");
    // The distance between the two iterators is the number of ERROR records. It must be 1: the
    // failing call writes one and the succeeding call none.
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), error_record), std::sregex_iterator()), 1)
        << text;
    EXPECT_NE(text.find("std::runtime_error: no icon"), std::string::npos) << text;
}
