// The Run value "Tessly" under HKCU: written quoted, read back, deleted.
// Runs under wine in the mingw cross-build.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/autostart.h"

namespace {

const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Removes the value around each test so that runs do not see each other.
class AutostartRegistry : public testing::Test {
protected:
    // Removing before as well as after also clears a value that an aborted run left behind.
    void SetUp() override { remove_value(); }
    void TearDown() override { remove_value(); }
    static void remove_value() {
        HKEY key = nullptr;
        // If the key cannot be opened there is nothing to remove. The result of the deletion is
        // ignored, because an absent value is fine here.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, L"Tessly");
            RegCloseKey(key);
        }
    }
    // 0 when the key cannot be opened, which differs from REG_SZ. The null data and size pointers
    // ask for the type alone.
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

// The directory decides here and the second argument has no effect. A trailing backslash in the
// directory is not doubled.
TEST(AutostartWin, TargetJoinsTessly_exeToTheProgramDirectory) {
    EXPECT_EQ(autostart_target(R"(C:\Program Files\Tessly)", "ignored"), R"(C:\Program Files\Tessly\Tessly.exe)");
    EXPECT_EQ(autostart_target(R"(C:\Tessly\)", "ignored"), R"(C:\Tessly\Tessly.exe)");
}

TEST_F(AutostartRegistry, ValueIsWrittenQuotedReadBackAndDeleted) {
    // The space and the non-ASCII characters exercise both the quoting and the way from a narrow
    // string to the registry's wide one and back.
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

// SetUp has already removed the value, so the call finds none; it still succeeds, prints its usual
// line and leaves stderr empty.
TEST_F(AutostartRegistry, TurningOffAnAbsentValueIsNoError) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(set_autostart(false, R"(C:\Tessly\Tessly.exe)"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "关闭软件自启动\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
