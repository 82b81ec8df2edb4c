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
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable changes.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Runs on every way out of a test, a failed ASSERT included, since that only returns from the
    // function. A variable that did not exist before is unset again rather than left empty.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char* name_;
    // nullopt means the variable was not set at all, which differs from set but empty.
    std::optional<std::string> old_;
};

}  // namespace

// Two layers of escaping add up here: the quoted Exec argument needs a backslash before a special
// character, and the desktop file's string value doubles each backslash again. A single backslash
// in the path thus becomes two, then four; a dollar sign ends up with two in front. The expected
// texts are raw literals, so they show the characters exactly as returned.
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

// The second argument comes back unchanged here, while the Windows counterpart builds its path
// from the first one.
TEST(Autostart, TargetIsTheRunningExecutable) {
    EXPECT_EQ(autostart_target("/opt/tessly", "/opt/tessly/Tessly"), "/opt/tessly/Tessly");
}

TEST(Autostart, EntryIsWrittenAndRemovedUnderXdgConfigHome) {
    TempDir config;
    // Declared after the folder it points to, so it is destroyed first and the variable is
    // restored while the TempDir object still exists.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.str());
    const auto file = config.path() / "autostart" / "Tessly.desktop";
    const std::string exe = "/home/user/My Apps/Tessly";

    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(true, exe));
    const std::string on_out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(on_out, "开启软件自启动\n('\"/home/user/My Apps/Tessly\"', 'Application')\n");

    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string text = read_file(file);
    // Searching backwards from position 0 can match only at the very start, so this demands that
    // the group header is the first line.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u) << text;
    // The newlines on both sides pin a whole line: a longer key ending in the same word, or extra
    // text after the value, would not match.
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"/home/user/My Apps/Tessly\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos) << text;
    // A copied folder: the icon file beside the executable.
    EXPECT_NE(text.find("\nIcon=/home/user/My Apps/favicon.ico\n"), std::string::npos) << text;
    // Reading back goes through the same XDG_CONFIG_HOME and yields the command alone, quotes
    // included and without the key.
    EXPECT_EQ(autostart_entry(), "\"/home/user/My Apps/Tessly\"");

    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(false, exe));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "关闭软件自启动\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Once the file is gone the answer is nullopt, not an empty string.
    EXPECT_EQ(autostart_entry(), std::nullopt);

    // Turning off what is already off is no error.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(set_autostart(false, exe));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "关闭软件自启动\n");
}

TEST(Autostart, DefaultsToDotConfigUnderHome) {
    TempDir home;
    ScopedEnv no_xdg("XDG_CONFIG_HOME", "");  // empty counts as unset
    // HOME is redirected as well, so that the fallback path lands in the temporary folder and not
    // in the real home directory.
    ScopedEnv home_env("HOME", home.str());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(true, "/opt/Tessly"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::filesystem::exists(home.path() / ".config" / "autostart" / "Tessly.desktop"));
}

TEST(Autostart, UnwritableConfigDirectoryIsReportedNotThrown) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.str());
    // A regular file blocks the path for every user, root included, which permission bits would
    // not do. The unnamed stream is closed at the end of the statement, so the file is in place
    // before the call.
    std::ofstream(config.path() / "autostart") << "a file where the folder should be";

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(set_autostart(true, "/opt/Tessly"));
    // The message about turning autostart on must not appear when writing failed; the failure goes
    // to stderr instead.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// An icon under share/icons beside the program's bin folder makes the entry use the bare theme
// name instead of a file path. The image is only a placeholder text, and the executable itself is
// never created.
TEST(Autostart, AnInstalledProgramNamesTheThemeIcon) {
    TempDir config;
    TempDir prefix;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.str());
    std::filesystem::create_directories(prefix.path() / "share/icons/hicolor/256x256/apps");
    std::ofstream(prefix.path() / "share/icons/hicolor/256x256/apps/tessly.png") << "png";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(true, (prefix.path() / "bin/tessly").string()));
    // The captured text is dropped; the call is needed to end the capture.
    testing::internal::GetCapturedStdout();
    const std::string text = read_file(config.path() / "autostart" / "Tessly.desktop");
    EXPECT_NE(text.find("\nIcon=tessly\n"), std::string::npos) << text;
}

// Runs the start-up check on one prepared entry per case. A wrong or missing command is rewritten,
// but an entry the user switched off is left alone even when its path is stale, as the hidden case
// shows; so no case expects both flags.
TEST(Autostart, TheEntryIsCheckedAgainstTheRunningProgramAtStart) {
    const std::string exe = "/home/user/My Apps/Tessly";
    const std::string current = "Exec=\"/home/user/My Apps/Tessly\"\n";
    struct Case {
        const char* what;
        std::optional<std::string> entry;  // the desktop entry's body after its group line; nullopt: none
        bool rewritten, disabled;
    };
    const Case cases[] = {
        {"pointing at this program", current + "X-GNOME-Autostart-enabled=true\n", false, false},
        {"another path (the folder was moved)", "Exec=\"/old/place/Tessly\"\n", true, false},
        {"the quotes missing", "Exec=/home/user/My Apps/Tessly\n", true, false},
        {"no entry at all", std::nullopt, true, false},
        {"hidden by the desktop", "Exec=\"/old/place/Tessly\"\nHidden=true\n", false, true},
        {"switched off in GNOME", current + "X-GNOME-Autostart-enabled=false\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so an entry written by the previous one cannot influence
        // it.
        TempDir config;
        ScopedEnv xdg("XDG_CONFIG_HOME", config.str());
        const auto file = config.path() / "autostart" / "Tessly.desktop";
        if (c.entry) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Tessly\n" << *c.entry;
        }
        // Taken before the check runs, for the comparison in the cases that must leave the file
        // untouched.
        const std::string before = read_file(file);
        testing::internal::CaptureStdout();
        const AutostartCheck check = check_autostart(exe);
        // Unlike set_autostart, the check prints nothing, even when it rewrites the entry.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(check.rewritten, c.rewritten);
        EXPECT_EQ(check.disabled, c.disabled);
        EXPECT_EQ(check.error, "");
        if (c.rewritten) {
            EXPECT_EQ(autostart_entry(), autostart_command(exe));
            if (c.entry) {
                // Skips the five characters of "Exec=" and stops before the first newline, so Exec
                // has to be the first line of a case's body. For the moved folder the newline is
                // at index 24, which leaves 19 characters: the old path with its two quotes.
                EXPECT_EQ(check.was, c.entry->substr(5, c.entry->find('\n') - 5));
            } else {
                EXPECT_EQ(check.was, "");
            }
        } else {
            // Left exactly as it was: the user's own switch is the user's.
            EXPECT_EQ(read_file(file), before);
        }
        if (c.disabled) {
            // The explanation has to contain the path of the entry file, so that the user can find
            // where autostart was switched off.
            EXPECT_NE(check.disabled_where.find(file.string()), std::string::npos) << check.disabled_where;
        }
    }
}
