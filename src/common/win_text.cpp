/*
 * Wraps Windows calls that hand back text, so that callers get std::string or std::wstring and no
 * buffer or handle to free.
 */
#include <windows.h>
// after windows.h
#include <sddl.h>

#include "common/win_text.h"

std::string process_sid(void* process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // Asks for the size only: this call is expected to fail and to leave the needed byte count in
    // size. A size still 0 skips the second call and gives an empty SID.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    std::string sid;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPSTR text = nullptr;
        if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            // Copied before LocalFree, since the system allocated the text.
            sid = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

std::string windows_error_text(unsigned long code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // With ALLOCATE_BUFFER the system sets the pointer; it stays null when there is no message for
    // the code.
    std::string message = text ? text : ("error " + std::to_string(code));
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

std::wstring wide_from_utf8(const std::string& text) {
    // MultiByteToWideChar fails on an empty input rather than giving nothing.
    if (text.empty()) return {};
    // The length is passed explicitly, so n counts no terminating zero and the string gets exactly
    // n units.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}
