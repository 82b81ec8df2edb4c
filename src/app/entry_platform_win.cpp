#include <windows.h>

#include <atomic>
#include <iostream>

#include "app/entry_platform.h"

std::string executable_dir() {
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    if (n == 0) return ".";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), path.data(), bytes, nullptr, nullptr);
    return path.substr(0, path.find_last_of("\\/"));
}

std::string program_dir_of(const char*) { return executable_dir(); }

void report_startup_error(const std::string& text) {
    std::cerr << "Tessly: " << text << std::endl;
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    MessageBoxW(nullptr, wide.c_str(), L"Tessly", MB_OK | MB_ICONERROR);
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

BOOL WINAPI on_console_event(DWORD) {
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

void release_free_memory() {}
