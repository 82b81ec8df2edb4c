// The XDG autostart entry: its quoting, and that it is written and removed
// under the session's config directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/autostart.h"
#include "support/temp_dir.h"

namespace {

// Points XDG_CONFIG_HOME (and HOME) somewhere else for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied into a string, because the storage that getenv points to may change with the
        // setenv that follows.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Restoring in the destructor also covers a failed ASSERT, which leaves the test early. A
    // variable that was unset before is unset again, not left empty.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object, as string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// Two layers of escaping meet here: inside the quotes a reserved character gets a backslash, and
// the entry's string format doubles every backslash. So a dollar gets two in front and one
// backslash becomes four. Percent is doubled instead, since a single one starts a field code.
TEST(AutostartCommand, QuotesAndEscapesAsDesktopEntriesRequire) {
    struct Case {
        const char* what;
        std::string path;
        std::string want;
    };
    const Case cases[] = {
        {"plain", "/opt/tessly/Tessly", R"("/opt/tessly/Tessly")"},
        {"space stays inside the quotes", "/home/a b/Tessly", R"("/home/a b/Tessly")"},
        {"dollar", "/x/$HOME/Tessly", R"("/x/\\$HOME/Tessly")"},
        {"double quote", "/x/a\"b/Tessly", R"("/x/a\\"b/Tessly")"},
        {"backquote", "/x/a`b/Tessly", R"("/x/a\\`b/Tessly")"},
        {"backslash takes four", "/x/a\\b/Tessly", R"("/x/a\\\\b/Tessly")"},
        {"percent is not a field code", "/x/100%/Tessly", R"("/x/100%%/Tessly")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(autostart_command(c.path), c.want);
    }
}

TEST(Autostart, TargetIsTheRunningExecutable) {
    EXPECT_EQ(autostart_target("/opt/tessly", "/opt/tessly/Tessly"), "/opt/tessly/Tessly");
}

TEST(Autostart, EntryIsWrittenAndRemovedUnderXdgConfigHome) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.str());
    // Nothing here creates the autostart folder, so set_autostart has to.
    const auto file = config.path() / "autostart" / "Tessly.desktop";
    const std::string exe = "/home/user/My Apps/Tessly";

    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(true, exe));
    const std::string on_out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(on_out, "开启软件自启动\n('\"/home/user/My Apps/Tessly\"', 'Application')\n");

    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string text = read_file(file);
    // rfind from position 0 can match only at the very start, so the group header must come first.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    // The newlines on both sides pin a whole line; a longer key or value holding the same text
    // does not match.
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"/home/user/My Apps/Tessly\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos) << text;
    // A copied folder: the icon file beside the executable.
    EXPECT_NE(text.find("\nIcon=/home/user/My Apps/favicon.ico\n"), std::string::npos) << text;
    // What is read back is the Exec value, quotes included.
    EXPECT_EQ(autostart_entry(), "\"/home/user/My Apps/Tessly\"");

    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(false, exe));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "关闭软件自启动\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(autostart_entry(), std::nullopt);

    // Turning off what is already off is no error.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(set_autostart(false, exe));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "关闭软件自启动\n");
}

TEST(Autostart, DefaultsToDotConfigUnderHome) {
    TempDir home;
    ScopedEnv no_xdg("XDG_CONFIG_HOME", "");  // empty counts as unset
    // HOME is redirected too, so the fallback lands in the temporary folder and not in the user's
    // own configuration.
    ScopedEnv home_env("HOME", home.str());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(true, "/opt/Tessly"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::exists(home.path() / ".config" / "autostart" / "Tessly.desktop"));
}

TEST(Autostart, UnwritableConfigDirectoryIsReportedNotThrown) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.str());
    // A regular file under the folder's name makes creating the folder fail even for root, whom
    // permission bits would not stop.
    std::ofstream(config.path() / "autostart") << "a file where the folder should be";

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(set_autostart(true, "/opt/Tessly"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(Autostart, AnInstalledProgramNamesTheThemeIcon) {
    TempDir config;
    TempDir prefix;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.str());
    std::filesystem::create_directories(prefix.path() / "share/icons/hicolor/256x256/apps");
    std::ofstream(prefix.path() / "share/icons/hicolor/256x256/apps/tessly.png") << "png";
    testing::internal::CaptureStdout();
    // The executable itself is not created: its path, with the icon under the same prefix, is
    // enough to turn Icon from a file path into a bare name.
    ASSERT_TRUE(set_autostart(true, (prefix.path() / "bin/tessly").string()));
    testing::internal::GetCapturedStdout();
    const std::string text = read_file(config.path() / "autostart" / "Tessly.desktop");
    EXPECT_NE(text.find("\nIcon=tessly\n"), std::string::npos) << text;
}
