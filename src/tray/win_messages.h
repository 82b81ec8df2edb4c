#pragma once
// The Windows messages and notification-area constants the tray speaks. Windows
// takes them from its own headers; elsewhere they are defined here with the same
// names and values, so the tray logic and the Linux backend use the same words.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#else
inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_MBUTTONUP = 0x0208;
inline constexpr unsigned WM_USER = 0x0400;

inline constexpr unsigned NIM_ADD = 0x0;
inline constexpr unsigned NIM_MODIFY = 0x1;
inline constexpr unsigned NIM_DELETE = 0x2;
inline constexpr unsigned NIF_MESSAGE = 0x1;
inline constexpr unsigned NIF_ICON = 0x2;
inline constexpr unsigned NIF_TIP = 0x4;
inline constexpr unsigned NIF_INFO = 0x10;
inline constexpr unsigned NIIF_INFO = 0x1;
#endif
