// Autostart on Windows: the value "Tessly" under the current user's Run key.
#include <windows.h>

#include <iostream>
#include <vector>

#include "app/autostart.h"
#include "common/win_text.h"

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValueName = L"Tessly";
// Task Manager's and the Settings app's switch for each Run value: binary data
// whose first byte is odd (0x03) when the user turned the entry off.
constexpr const wchar_t* kApprovedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

void report(const char* call, LONG code) {
    std::cerr << "autostart: " << call << " failed with error " << code << std::endl;
}

// The value's data and type; nullopt (with the error code) when it cannot be read.
struct RegText {
    std::wstring data;
    DWORD type = 0;
};
// Sets *error only on failure. The first query asks for the size in bytes, the second fetches the
// data.
std::optional<RegText> query_value(HKEY key, LONG* error) {
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        *error = rc;
        return std::nullopt;
    }
    // Stored strings may or may not end in a null, so trailing nulls are trimmed below: "ab"
    // stored with its null is 6 bytes, read as 3 characters and cut to 2.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    rc = RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (rc != ERROR_SUCCESS) {
        *error = rc;
        return std::nullopt;
    }
    std::wstring data(buffer.data(), size / sizeof(wchar_t));
    while (!data.empty() && data.back() == L'\0') data.pop_back();
    return RegText{data, type};
}

}  // namespace

std::string autostart_target(const std::string& program_folder, const std::string&) {
    if (program_folder.empty()) return "Tessly.exe";
    const char last = program_folder.back();
    return program_folder + (last == '\\' || last == '/' ? "" : "\\") + "Tessly.exe";
}

// Quoted, so that C:\Program Files\Tessly\Tessly.exe never starts C:\Program.exe.
std::string autostart_command(const std::string& exe_path) { return "\"" + exe_path + "\""; }

std::optional<std::string> autostart_entry() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    LONG error = 0;
    auto value = query_value(key, &error);
    RegCloseKey(key);
    if (!value) return std::nullopt;
    return narrow(value->data);
}

namespace {

// True when the system's own switch has turned the value off.
bool approved_off() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApprovedKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    BYTE data[16] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(key, kValueName, nullptr, &type, data, &size);
    RegCloseKey(key);
    return (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && size > 0 && (data[0] & 1) != 0;
}

// Turning autostart on in Tessly is the user's word too: the system's switch
// is set back to on (its value removed) so that the entry does start.
void approve() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kApprovedKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kValueName);
    RegCloseKey(key);
}

}  // namespace

bool set_autostart(bool on, const std::string& exe_path) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) {
        report("RegOpenKeyExW", rc);
        return false;
    }
    bool ok = true;
    if (on) {
        const std::wstring data = wide_from_utf8(autostart_command(exe_path));
        rc = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS) {
            report("RegSetValueExW", rc);
            ok = false;
        } else {
            approve();
            std::cout << "开启软件自启动" << std::endl;
            LONG error = 0;
            if (auto value = query_value(key, &error)) {
                std::cout << "('" << narrow(value->data) << "', " << value->type << ")" << std::endl;
            } else {
                report("RegQueryValueExW", error);
                ok = false;
            }
        }
    } else {
        rc = RegDeleteValueW(key, kValueName);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
            report("RegDeleteValueW", rc);
            ok = false;
        } else {
            std::cout << "关闭软件自启动" << std::endl;
        }
    }
    RegCloseKey(key);
    return ok;
}

AutostartCheck check_autostart(const std::string& exe_path) {
    AutostartCheck check;
    if (approved_off()) {
        check.disabled = true;
        check.disabled_where = "Windows 的启动应用设置（任务管理器的“启动”页，或“设置 > 应用 > 启动”）";
        return check;
    }
    const std::optional<std::string> data = autostart_entry();
    if (data == autostart_command(exe_path)) return check;
    check.rewritten = true;
    check.was = data.value_or("");
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        const std::wstring wide = wide_from_utf8(autostart_command(exe_path));
        rc = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) check.error = "the Run value cannot be written: error " + std::to_string(rc);
    return check;
}
