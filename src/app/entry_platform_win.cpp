#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <iostream>

#include "app/entry_platform.h"
#include "common/win_text.h"

namespace {

// The folder that holds the running executable.
std::string executable_dir() {
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    if (n == 0) return ".";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), path.data(), bytes, nullptr, nullptr);
    return path.substr(0, path.find_last_of("\\/"));
}

}  // namespace

std::string program_dir_of(const char*) { return executable_dir(); }

namespace {

std::string utf8_from_wide(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string utf8(static_cast<size_t>(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

// Writes UTF-8 text whole to a standard handle: a console gets UTF-16, a file
// or pipe the bytes.
bool write_to_handle(HANDLE h, const std::string& text) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        const std::wstring wide = wide_from_utf8(text);
        DWORD written = 0;
        return WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    }
    DWORD written = 0;
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 && written == text.size();
}

}  // namespace

std::string user_data_dir() {
    PWSTR path = nullptr;
    std::string dir;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        dir = utf8_from_wide(path);
    CoTaskMemFree(path);
    return dir.empty() ? std::string() : dir + "\\Tessly";
}

void print_command_line_text(const std::string& text, bool error) {
    // Redirected output (a file, a pipe) is there already; a program of the GUI
    // subsystem started from a console has to attach to it first.
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (write_to_handle(GetStdHandle(which), text)) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        const bool written = write_to_handle(console, text);
        if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
        if (written) return;
    }
    MessageBoxW(nullptr, wide_from_utf8(text).c_str(), L"Tessly", MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool startup_error_shown_in_window() { return true; }

std::string missing_display(const std::string&) { return {}; }

void report_startup_error(const std::string& text) {
    std::cerr << "Tessly: " << text << std::endl;
    MessageBoxW(nullptr, wide_from_utf8(text).c_str(), L"Tessly", MB_OK | MB_ICONERROR);
}

std::tm local_time(std::time_t t) {
    std::tm local{};
    _tzset();  // the C runtime keeps whatever zone it read first
    localtime_s(&local, &t);
    return local;
}

namespace {

std::function<void()>* quit_call = nullptr;
std::function<void()>* quit_now_call = nullptr;
std::atomic<bool> quit_requested{false};
std::atomic<int> quit_requests{0};

BOOL WINAPI on_console_event(DWORD) {
    quit_requests.fetch_add(1);
    // Runs on a thread of the system's, a new one for each event, so a later
    // event arrives even while the first one's quit call waits.
    if (!quit_requested.exchange(true)) {
        if (quit_call) (*quit_call)();
    } else if (quit_now_call) {
        (*quit_now_call)();
    }
    return TRUE;
}

}  // namespace

void on_quit_request(std::function<void()> quit, std::function<void()> quit_now) {
    quit_call = new std::function<void()>(std::move(quit));
    quit_now_call = new std::function<void()>(std::move(quit_now));
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

int ending_status() { return quit_requests.load() > 1 ? 1 : 0; }

void release_free_memory() {}
