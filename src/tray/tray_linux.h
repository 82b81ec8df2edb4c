#pragma once
// The Linux tray: a QSystemTrayIcon on the GUI thread, made and changed through
// call_on_gui from the tray thread. Its left click and its menu's choices are
// posted as the Windows messages (WM_USER + 20 with WM_LBUTTONUP, WM_COMMAND
// with the id) into the queue that the tray thread drains.

#include <QIcon>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "tray/queue_tray_backend.h"
#include "tray/tray_menu.h"

class QMenu;
class QSystemTrayIcon;
class TrayHost;

class LinuxTrayBackend final : public QueueTrayBackend {
public:
    ~LinuxTrayBackend() override;

    void notify_icon(unsigned op, const NotifyData& data) override;
    void show_menu(const NumberedMenu& menu) override;

    // The icon while it is shown, else null. GUI thread only.
    QSystemTrayIcon* tray_icon() const;

private:
    QPointer<TrayHost> host_;  // GUI thread only
};

// The menu of the numbered options in their order, sub-menus nested; each item's
// data is its command id, and choosing it calls on_command with that id.
std::unique_ptr<QMenu> build_tray_menu(const NumberedMenu& numbered, std::function<void(int)> on_command);

// The icon rule: the file's icon, or the standard application icon when the
// file is missing ("") or does not load: the icon theme's executable icon, or
// the style's computer icon where there is no icon theme.
QIcon tray_qicon(const std::string& icon_file);
