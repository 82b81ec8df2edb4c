#include "tray/tray_win.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "common/win_text.h"
#include "tray/sys_tray_icon.h"

namespace {

// The fixed-size text fields of NOTIFYICONDATAW, cut to fit.
template <std::size_t N>
void copy_text(wchar_t (&field)[N], const std::string& text) {
    const std::wstring wide = wide_from_utf8(text);
    const std::size_t n = std::min(wide.size(), N - 1);
    std::wmemcpy(field, wide.data(), n);
    field[n] = L'\0';
}

// Replaces Shell_NotifyIconW when set; null means the real call.
std::atomic<ShellNotifyIcon> shell_notify_icon{nullptr};

// Whether the icon is in the notification area: unknown (1) until the first
// add, then whether the shell took it. Without it a hidden main window could
// never come back, so the program acts as on a desktop without a tray.
std::atomic<int> icon_shown{1};

BOOL notify_shell(DWORD op, NOTIFYICONDATAW* data) {
    // Loaded once, so the test and the call see the same pointer even if it is replaced meanwhile.
    const ShellNotifyIcon call = shell_notify_icon.load();
    return call ? call(op, data) : Shell_NotifyIconW(op, data);
}

class WinTrayBackend final : public TrayBackend {
public:
    WinTrayBackend() : instance_(GetModuleHandleW(nullptr)) {}

    ~WinTrayBackend() override {
        // Only when the program ends some other way while this thread still
        // owns the window: take the icon away without running any handler.
        HWND hwnd = hwnd_.load();
        // Windows lets only the thread that created a window destroy it.
        if (hwnd && GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) {
            // With the pointer cleared, window_procedure sends the messages of the destruction to
            // the default procedure and owner_ is not touched.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            NotifyData data;
            // Before DestroyWindow, because the shell identifies the icon by window handle and
            // uID.
            notify_icon(NIM_DELETE, data);
            DestroyWindow(hwnd);
        }
        release_icon();
        if (class_atom_ && !hwnd_.load()) UnregisterClassW(class_name_.c_str(), instance_);
    }

    unsigned register_taskbar_created() override { return RegisterWindowMessageW(L"TaskbarCreated"); }

    void register_class(const std::string& class_name) override {
        class_name_ = wide_from_utf8(class_name);
        WNDCLASSW wc{};
        wc.hInstance = instance_;
        wc.lpszClassName = class_name_.c_str();
        wc.style = CS_VREDRAW | CS_HREDRAW;
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpfnWndProc = &WinTrayBackend::window_procedure;
        class_atom_ = RegisterClassW(&wc);
    }

    void create_window(SysTrayIcon& owner) override {
        owner_ = &owner;
        HWND hwnd = CreateWindowW(class_name_.c_str(), class_name_.c_str(), WS_OVERLAPPED | WS_SYSMENU, 0, 0,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance_, nullptr);
        // The messages before this one (creation) all go to the default procedure.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // Published only after the object pointer is set, so a message posted from another thread
        // finds its way to the owner.
        hwnd_.store(hwnd);
        UpdateWindow(hwnd);
    }

    void run_loop() override {
        MSG msg;
        // GetMessageW returns 0 for the quit message and -1 on an error; both end the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    void post_message(unsigned msg, TrayWParam wparam, TrayLParam lparam) override {
        // With no window a null handle would post to the calling thread instead.
        if (HWND hwnd = hwnd_.load()) PostMessageW(hwnd, msg, wparam, lparam);
    }

    void notify_icon(unsigned op, const NotifyData& data) override {
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof(nid);
        nid.hWnd = hwnd_.load();
        nid.uID = data.uID;
        // load_icon overwrites both fields without freeing anything, so the old handle is kept
        // here until the shell has been given the new one.
        HICON previous = icon_;
        bool previous_owned = icon_owned_;
        // A delete needs no more than the window and uID set above.
        if (op != NIM_DELETE) {
            nid.uFlags = data.uFlags;
            nid.uCallbackMessage = data.uCallbackMessage;
            load_icon(data.icon_file);
            nid.hIcon = icon_;
            copy_text(nid.szTip, data.szTip);
            if (data.with_info) {
                copy_text(nid.szInfo, data.szInfo);
                nid.uTimeout = data.uTimeout;
                copy_text(nid.szInfoTitle, data.szInfoTitle);
                nid.dwInfoFlags = data.dwInfoFlags;
            }
        }
        // An icon the shell never took is added, not modified: a notification
        // area that comes later (TaskbarCreated) gets it then.
        if (op == NIM_MODIFY && !added_) op = NIM_ADD;
        const bool ok = notify_shell(op, &nid) != FALSE;
        // Tests op after the possible change above, so a modify that became an add also updates
        // both flags. A failed modify leaves them as they were.
        if (op == NIM_ADD) {
            added_ = ok;
            icon_shown.store(ok ? 1 : 0);
        } else if (op == NIM_DELETE) {
            added_ = false;
        }
        // The icon sent before is the shell's no longer.
        if (op == NIM_DELETE) {
            // No icon was loaded on this path, so icon_ is still the previous one and is freed
            // just once.
            release_icon();
        } else if (previous && previous_owned) {
            // The standard icon is shared by the system and must not be destroyed, hence the
            // ownership test.
            DestroyIcon(previous);
        }
    }

    void show_menu(const NumberedMenu& numbered) override {
        HWND hwnd = hwnd_.load();
        HMENU menu = CreatePopupMenu();
        std::vector<HBITMAP> bitmaps;
        create_menu(menu, numbered.options, numbered, bitmaps);
        POINT pos{};
        GetCursorPos(&pos);
        // Windows needs the owner window in the foreground, or the menu stays open when the user
        // clicks elsewhere.
        SetForegroundWindow(hwnd);
        // Blocks until the menu closes. A choice is posted as WM_COMMAND, so its action runs from
        // the loop after the clean-up below.
        TrackPopupMenu(menu, TPM_LEFTALIGN, pos.x, pos.y, 0, hwnd, nullptr);
        // Lets the menu close properly when the user clicks elsewhere.
        PostMessageW(hwnd, WM_NULL, 0, 0);
        DestroyMenu(menu);  // with its sub-menus
        // Destroying a menu does not free its item bitmaps, and they must last as long as it shows
        // them.
        for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
    }

    // Sends WM_DESTROY and then WM_NCDESTROY before it returns, so the owner's handler has run and
    // hwnd_ is null afterwards.
    void destroy_window() override { DestroyWindow(hwnd_.load()); }

    void post_quit() override { PostQuitMessage(0); }

private:
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
        // Null during creation and after WM_NCDESTROY; such messages get the default handling.
        auto* self = reinterpret_cast<WinTrayBackend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // The last message a window receives: from here on post_message drops what it is given
        // instead of using a dead handle.
        if (self && msg == WM_NCDESTROY) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            self->hwnd_.store(nullptr);
        } else if (self && self->owner_ && self->owner_->window_proc(msg, wparam, lparam)) {
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }

    void load_icon(const std::string& icon_file) {
        icon_ = nullptr;
        icon_owned_ = false;
        if (!icon_file.empty()) {
            icon_ = static_cast<HICON>(LoadImageW(nullptr, wide_from_utf8(icon_file).c_str(), IMAGE_ICON, 0, 0,
                                                  LR_LOADFROMFILE | LR_DEFAULTSIZE));
            icon_owned_ = icon_ != nullptr;
        }
        // A file that does not load as an icon gets the standard one too.
        if (!icon_) icon_ = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    }

    void release_icon() {
        if (icon_ && icon_owned_) DestroyIcon(icon_);
        icon_ = nullptr;
        icon_owned_ = false;
    }

    HINSTANCE instance_;
    std::wstring class_name_;
    ATOM class_atom_ = 0;
    // Written on the tray thread and read by post_message on any thread.
    std::atomic<HWND> hwnd_{nullptr};
    SysTrayIcon* owner_ = nullptr;
    HICON icon_ = nullptr;
    bool icon_owned_ = false;
    // Whether the shell holds the icon; decides if a modify must become an add.
    bool added_ = false;
};

}  // namespace

void create_menu(HMENU menu, const std::vector<NumberedOption>& options, const NumberedMenu& numbered,
                 std::vector<HBITMAP>& bitmaps) {
    for (auto option = options.rbegin(); option != options.rend(); ++option) {
        std::wstring text = wide_from_utf8(option->text);
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_STRING | MIIM_DATA;
        item.dwTypeData = text.data();
        item.cch = static_cast<UINT>(text.size());
        item.dwItemData = 0;
        if (!option->icon.empty()) {
            if (HBITMAP bitmap = prep_menu_icon(option->icon)) {
                bitmaps.push_back(bitmap);
                item.fMask |= MIIM_BITMAP;
                item.hbmpItem = bitmap;
            }
        }
        if (numbered.menu_actions_by_id.contains(option->id)) {
            item.fMask |= MIIM_ID;
            item.wID = static_cast<UINT>(option->id);
        } else {
            HMENU submenu = CreatePopupMenu();
            create_menu(submenu, option->children, numbered, bitmaps);
            item.fMask |= MIIM_SUBMENU;
            item.hSubMenu = submenu;
        }
        InsertMenuItemW(menu, 0, TRUE, &item);
    }
}

HBITMAP prep_menu_icon(const std::string& icon_file) {
    const int cx = GetSystemMetrics(SM_CXSMICON);
    const int cy = GetSystemMetrics(SM_CYSMICON);
    auto icon =
        static_cast<HICON>(LoadImageW(nullptr, wide_from_utf8(icon_file).c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE));
    if (!icon) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT rect{0, 0, cx, cy};
    FillRect(dc, &rect, GetSysColorBrush(COLOR_MENU));
    DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
    return bitmap;
}

std::unique_ptr<TrayBackend> make_win_tray_backend() { return std::make_unique<WinTrayBackend>(); }

SysTrayIcon::SysTrayIcon(std::string icon, std::string hover_text, std::vector<MenuOption> menu_options,
                         std::function<void()> on_quit, std::function<void()> show_main_window,
                         std::string window_class_name)
    : SysTrayIcon(std::move(icon), std::move(hover_text), std::move(menu_options), std::move(on_quit),
                  std::move(show_main_window), std::move(window_class_name), make_win_tray_backend()) {}

void set_shell_notify_icon(ShellNotifyIcon call) { shell_notify_icon.store(call); }

// False after an add the shell refused, and true again once a later add succeeds.
bool system_tray_available() { return icon_shown.load() != 0; }
