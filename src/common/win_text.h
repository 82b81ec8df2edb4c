#pragma once
// Text from and for the Windows API, shared by the Windows files. Without
// <windows.h>, so a header that includes this one does not bring in its
// macros: a HANDLE is passed as void*, a DWORD as unsigned long.

#include <string>

// The SID of the user `process` runs as, as text ("S-1-5-21-…"), or empty.
std::string process_sid(void* process);

// The system's message for a Windows error code, without its line break;
// "error N" when the system has none.
std::string windows_error_text(unsigned long code);

// UTF-8 as UTF-16 for the W calls; empty for empty text.
std::wstring wide_from_utf8(const std::string& text);
