// The Run value "Tessly" under HKCU: written quoted, read back, deleted.
// Runs under wine in the mingw cross-build.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "app/autostart.h"

namespace {

// Relative to HKEY_CURRENT_USER, so the tests work on the registry of the account they run under.
const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Removes the value around each test so that runs do not see each other.
class AutostartRegistry : public testing::Test {
protected:
    void SetUp() override { remove_value(); }
    void TearDown() override { remove_value(); }
    // A missing key or value is fine here: the result of the deletion is ignored, since the aim is
    // only that nothing is left. It is static and also called between the cases of a table test.
    static void remove_value() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"Tessly");
            RegCloseKey(key);
        }
    }
    // Asks for the type alone, without the data. A key that cannot be opened or an absent value
    // gives 0, which is different from REG_SZ.
    static DWORD value_type() {
        DWORD type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
        RegQueryValueExW(key, L"Tessly", nullptr, &type, nullptr, nullptr);
        RegCloseKey(key);
        return type;
    }
};

}  // namespace

// The executable's name is appended to the first argument and the second has no influence. A
// directory that already ends in a backslash does not get another one.
TEST(AutostartWin, TargetJoinsTessly_exeToTheProgramDirectory) {
    EXPECT_EQ(autostart_target(R"(C:\Program Files\Tessly)", "ignored"), R"(C:\Program Files\Tessly\Tessly.exe)");
    EXPECT_EQ(autostart_target(R"(C:\Tessly\)", "ignored"), R"(C:\Tessly\Tessly.exe)");
}

TEST_F(AutostartRegistry, ValueIsWrittenQuotedReadBackAndDeleted) {
    // The space makes the quotes matter, and the Chinese characters show that the UTF-8 text
    // survives the way into the registry and back.
    const std::string exe = R"(C:\Program Files\Tessly 日程\Tessly.exe)";

    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(true, exe));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "开启软件自启动\n('\"C:\\Program Files\\Tessly 日程\\Tessly.exe\"', 1)\n");
    EXPECT_EQ(autostart_entry(), "\"" + exe + "\"");
    EXPECT_EQ(value_type(), static_cast<DWORD>(REG_SZ));

    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(false, exe));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "关闭软件自启动\n");
    EXPECT_EQ(autostart_entry(), std::nullopt);
}

// SetUp has already removed the value, so the deletion finds nothing; that still counts as
// success, with the usual message and a silent stderr.
TEST_F(AutostartRegistry, TurningOffAnAbsentValueIsNoError) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(set_autostart(false, R"(C:\Tessly\Tessly.exe)"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "关闭软件自启动\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

const wchar_t* kApprovedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The Run value, from UTF-8 text.
void set_run_value(const std::string& text) {
    // The first call only measures and the second converts. As the length is passed explicitly, n
    // does not count a terminating null.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring data(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), data.data(), n);
    HKEY key = nullptr;
    // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling test
    // goes on. Creating the key also opens one that exists.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null that c_str() supplies: two characters
    // give (2 + 1) * 2 = 6 bytes.
    RegSetValueExW(key, L"Tessly", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The system's switch for the value: `first` is its first byte; 0 removes it.
void set_approved(BYTE first) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kApprovedKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (first) {
        const BYTE data[12] = {first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        RegSetValueExW(key, L"Tessly", 0, REG_BINARY, data, sizeof data);
    } else {
        RegDeleteValueW(key, L"Tessly");
    }
    RegCloseKey(key);
}

}  // namespace

// Prepares the Run value and the system's switch for each case, then compares what the check
// reports and what it leaves behind. A switch that is off wins over a stale path: the old value
// stays as it was and nothing is rewritten.
TEST_F(AutostartRegistry, TheRunValueIsCheckedAgainstTheRunningProgramAtStart) {
    const std::string exe = R"(C:\users\张三\My Apps\Tessly\Tessly.exe)";
    const std::string quoted = "\"" + exe + "\"";
    struct Case {
        const char* what;
        std::optional<std::string> before;  // the Run value; nullopt: none
        BYTE approved;                      // the switch's first byte; 0: no switch
        bool rewritten, disabled;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"pointing at this program", quoted, 0, false, false, quoted},
        {"another path (the folder was moved)", R"("D:\old place\Tessly.exe")", 0, true, false, quoted},
        {"the quotes missing", exe, 0, true, false, quoted},
        {"no value at all", std::nullopt, 0, true, false, quoted},
        {"turned on in StartupApproved", quoted, 0x02, false, false, quoted},
        {"disabled in StartupApproved", R"("D:\old place\Tessly.exe")", 0x03, false, true,
         R"("D:\old place\Tessly.exe")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per case, so the loop has to clear the value the
        // previous case left.
        remove_value();
        if (c.before) set_run_value(*c.before);
        set_approved(c.approved);
        testing::internal::CaptureStdout();
        const AutostartCheck check = check_autostart(exe);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(check.rewritten, c.rewritten);
        EXPECT_EQ(check.disabled, c.disabled);
        EXPECT_EQ(check.error, "");
        if (c.rewritten) {
            // The former value is reported as it stood, with its quotes if it had them, and as an
            // empty text when there was none.
            EXPECT_EQ(check.was, c.before.value_or(""));
        }
        if (c.disabled) {
            // The explanation has to name the Task Manager, where Windows shows this switch.
            EXPECT_NE(check.disabled_where.find("任务管理器"), std::string::npos) << check.disabled_where;
        }
        EXPECT_EQ(autostart_entry(), c.after);
        // The fixture removes only the Run value, so the switch has to be taken away here or it
        // would carry over into later tests.
        set_approved(0);
    }
}

// Starts with the switch off and no Run value. Writing the value alone would not be enough,
// because the check would still report autostart as disabled; set_autostart therefore has to deal
// with the switch too.
TEST_F(AutostartRegistry, TurningItOnInTesslyTurnsTheSystemsSwitchBackOn) {
    set_approved(0x03);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(set_autostart(true, R"(C:\Tessly\Tessly.exe)"));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(check_autostart(R"(C:\Tessly\Tessly.exe)").disabled);
    set_approved(0);
}
