// The Windows tray under wine: the popup menu read back item by item, and the
// hidden window's loop on its own thread driven by posted messages, as the
// shell and the menu would send them.
#include "tray/tray_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/bounded_thread.h"
#include "tray/sys_tray_icon.h"
#include "tray/test_icon.h"

namespace {

std::string narrow(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

// "A:5320 B(B1:5321 B2:5322+bitmap) ..." read back from a menu; a sub-menu item
// shows its children instead of an id.
std::string render(HMENU menu) {
    std::string out;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_STRING | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_BITMAP | MIIM_FTYPE | MIIM_STATE;
        item.dwTypeData = text;
        item.cch = 64;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &item)) return out + " <unreadable>";
        if (!out.empty()) out += ' ';
        out += narrow(text);
        if (item.hSubMenu) {
            out += "(" + render(item.hSubMenu) + ")";
        } else {
            out += ":" + std::to_string(item.wID);
        }
        if (item.hbmpItem) out += "+bitmap";
        if (item.dwItemData != 0) out += "+data";
        if (item.fType != MFT_STRING || item.fState != 0) out += "+type/state";
    }
    return out;
}

TEST(TrayWinMenu, ItemsInTheGivenOrderWithTheirIdsAndSubMenus) {
    const auto dir = std::filesystem::temp_directory_path() / "tessly-tray-menu";
    std::filesystem::create_directories(dir);
    const std::string ico = (dir / "item.ico").string();
    write_test_icon(ico);
    auto noop = [](SysTrayIcon&) {};
    const NumberedMenu numbered =
        _add_ids_to_menu_options({{"A", "", noop},
                                  {"B", "", std::vector<MenuOption>{{"B1", "", noop}, {"B2", ico, noop}}},
                                  {"C", "", noop},
                                  {"退出", "", QuitAction{}}});

    HMENU menu = CreatePopupMenu();
    std::vector<HBITMAP> bitmaps;
    create_menu(menu, numbered.options, numbered, bitmaps);
    EXPECT_EQ(render(menu), "A:5320 B(B1:5321 B2:5322+bitmap) C:5324 退出:5325");
    EXPECT_EQ(bitmaps.size(), 1u);
    DestroyMenu(menu);
    for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
    std::filesystem::remove_all(dir);
}

// Polls until ready() holds; the bound only keeps a broken run from hanging.
template <class Ready>
bool wait_until(Ready ready) {
    for (int i = 0; i < 3000 && !ready(); ++i) Sleep(10);
    return ready();
}

TEST(TrayWinLoop, ClicksAndCommandsPostedToTheHiddenWindowUntilQuit) {
    std::atomic<int> shows = 0, homes = 0, quits = 0;
    std::atomic<SysTrayIcon*> home_got = nullptr;
    SysTrayIcon icon(
        "Z:/no/such/favicon.ico", "Tessly",
        {{"主页", "",
          [&](SysTrayIcon& tray) {
              home_got = &tray;
              ++homes;
          }}},
        [&] { ++quits; }, [&] { ++shows; }, "TesslyTrayTestWindow");
    BoundedThread tray([&] { icon.activation(); });
    HWND hwnd = nullptr;
    ASSERT_TRUE(wait_until([&] { return (hwnd = FindWindowW(L"TesslyTrayTestWindow", nullptr)) != nullptr; }));
    EXPECT_FALSE(IsWindowVisible(hwnd));

    PostMessageW(hwnd, WM_USER + 20, 0, WM_LBUTTONDBLCLK);
    PostMessageW(hwnd, WM_USER + 20, 0, WM_LBUTTONUP);
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(5320, 1), 0);
    ASSERT_TRUE(wait_until([&] { return homes == 1; }));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(home_got, &icon);

    // The right button opens the menu; the keys pick its first item, "主页".
    PostMessageW(hwnd, WM_USER + 20, 0, WM_RBUTTONUP);
    PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(wait_until([&] { return homes == 2; }));

    // The new taskbar gets the icon again, with the re-send data.
    PostMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);

    ::testing::internal::CaptureStdout();
    PostMessageW(hwnd, WM_COMMAND, 5321, 0);
    ASSERT_TRUE(tray.join_within(std::chrono::seconds(20))) << "the tray loop never ended";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ss\n");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(IsWindow(hwnd));
    ASSERT_TRUE(icon.notify_id());
    EXPECT_TRUE(icon.notify_id()->uFlags & NIF_INFO);
    EXPECT_EQ(icon.notify_id()->icon_file, "");
}

// A notification area that refuses the icon (or a later one that takes it),
// as the shell call sees it.
std::atomic<int> adds = 0, last_op = -1;
BOOL WINAPI refuse(DWORD op, PNOTIFYICONDATAW) {
    if (op == NIM_ADD) ++adds;
    last_op = static_cast<int>(op);
    return FALSE;
}
BOOL WINAPI take(DWORD op, PNOTIFYICONDATAW) {
    last_op = static_cast<int>(op);
    return TRUE;
}

TEST(TrayWinLoop, AnIconTheShellRefusesMeansNoTrayUntilATaskbarTakesIt) {
    set_shell_notify_icon(&refuse);
    SysTrayIcon icon(
        "Z:/no/such/favicon.ico", "Tessly", {}, [] {}, [] {}, "TesslyTrayRefusedWindow");
    BoundedThread tray([&] { icon.activation(); });
    HWND hwnd = nullptr;
    ASSERT_TRUE(wait_until([&] { return (hwnd = FindWindowW(L"TesslyTrayRefusedWindow", nullptr)) != nullptr; }));
    ASSERT_TRUE(wait_until([&] { return adds == 1; }));
    // The main window's close button then ends the program.
    EXPECT_FALSE(system_tray_available());

    // A taskbar started later is sent the icon anew, as an add.
    set_shell_notify_icon(&take);
    PostMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    ASSERT_TRUE(wait_until([] { return system_tray_available(); }));
    EXPECT_EQ(last_op, static_cast<int>(NIM_ADD));

    ::testing::internal::CaptureStdout();
    PostMessageW(hwnd, WM_COMMAND, 5320, 0);  // "退出"
    ASSERT_TRUE(tray.join_within(std::chrono::seconds(20))) << "the tray loop never ended";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ss\n");
    set_shell_notify_icon(nullptr);
}

}  // namespace
