// The Windows text helpers under wine: UTF-8 to UTF-16, a process's SID and
// the system's message for an error code.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <string>

#include "common/win_text.h"

namespace {

TEST(WinText, WideFromUtf8) {
    struct Case {
        const char* utf8;
        std::wstring wide;
    };
    const Case cases[] = {
        {"", L""},
        {"Tessly", L"Tessly"},
        {"\xE5\x80\x92\xE8\xAE\xA1\xE6\x97\xB6", L"\u5012\u8BA1\u65F6"},       // 倒计时
        {"\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},  // beyond the BMP: a surrogate pair
        {"C:\\\xE7\x94\xA8\xE6\x88\xB7\\tessly.lock", L"C:\\\u7528\u6237\\tessly.lock"},
    };
    for (const Case& c : cases) EXPECT_EQ(wide_from_utf8(c.utf8), c.wide) << c.utf8;
}

TEST(WinText, ProcessSid) {
    const std::string sid = process_sid(GetCurrentProcess());
    EXPECT_EQ(sid.rfind("S-1-", 0), 0u) << sid;
    // The handle given is the one read: another handle to this process gives
    // the same SID, no handle gives none.
    const HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(process_sid(self), sid);
    CloseHandle(self);
    EXPECT_EQ(process_sid(nullptr), "");
}

TEST(WinText, ErrorText) {
    const std::string known = windows_error_text(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(known.empty());
    EXPECT_NE(known, "error 5");
    EXPECT_NE(known.back(), '\n');
    EXPECT_NE(known.back(), '\r');
    // A code the system has no message for (an application's own, bit 29).
    EXPECT_EQ(windows_error_text(0x20001234), "error 536875572");
}

}  // namespace
