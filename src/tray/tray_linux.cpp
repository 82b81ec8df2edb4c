#include "tray/tray_linux.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

#include "common/gui_call.h"
#include "common/icon_file.h"
#include "tray/sys_tray_icon.h"
#include "tray/win_messages.h"

// The icon and its menu, living on the GUI thread.
class TrayHost : public QObject {
public:
    TrayHost(const NumberedMenu& numbered, std::shared_ptr<TrayMessageQueue> queue) {
        menu = build_tray_menu(numbered, [queue](int id) {
            queue->post(TrayMessage{WM_COMMAND, static_cast<std::uintptr_t>(id), 0});
        });
        icon = new QSystemTrayIcon(this);
        icon->setContextMenu(menu.get());
        // The right button opens the context menu by itself; the other clicks
        // arrive as the shell's mouse messages would.
        connect(icon, &QSystemTrayIcon::activated, this, [queue](QSystemTrayIcon::ActivationReason reason) {
            std::intptr_t mouse = 0;
            switch (reason) {
                case QSystemTrayIcon::Trigger:
                    mouse = WM_LBUTTONUP;
                    break;
                case QSystemTrayIcon::DoubleClick:
                    mouse = WM_LBUTTONDBLCLK;
                    break;
                case QSystemTrayIcon::MiddleClick:
                    mouse = WM_MBUTTONUP;
                    break;
                default:
                    return;
            }
            queue->post(TrayMessage{TRAY_CALLBACK_MESSAGE, 0, mouse});
        });
        // Leave no icon behind when the event loop ends some other way than "退出".
        connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
    }

    ~TrayHost() override {
        delete icon;  // before the menu it shows
    }

    QSystemTrayIcon* icon = nullptr;
    std::unique_ptr<QMenu> menu;
};

namespace {

void fill_menu(QMenu* menu, const std::vector<NumberedOption>& options, const NumberedMenu& numbered,
               const std::function<void(int)>& on_command) {
    for (const NumberedOption& option : options) {
        const QString text = QString::fromStdString(option.text);
        QIcon icon;
        if (!option.icon.empty()) icon = icon_from_file(QString::fromStdString(option.icon));
        if (numbered.menu_actions_by_id.contains(option.id)) {
            QAction* action = menu->addAction(icon, text);
            action->setData(option.id);
            const int id = option.id;
            QObject::connect(action, &QAction::triggered, menu, [on_command, id] { on_command(id); });
        } else {
            QMenu* submenu = menu->addMenu(icon, text);
            submenu->menuAction()->setData(option.id);
            fill_menu(submenu, option.children, numbered, on_command);
        }
    }
}

}  // namespace

std::unique_ptr<QMenu> build_tray_menu(const NumberedMenu& numbered, std::function<void(int)> on_command) {
    auto menu = std::make_unique<QMenu>();
    fill_menu(menu.get(), numbered.options, numbered, on_command);
    return menu;
}

QIcon tray_qicon(const std::string& icon_file) {
    if (!icon_file.empty()) {
        // A file that does not load still makes a QIcon that is not null, but
        // it draws nothing.
        QIcon icon = icon_from_file(QString::fromStdString(icon_file));
        if (!icon.pixmap(16).isNull()) return icon;
    }
    QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    // Without an icon theme the style's computer icon, which Qt carries for
    // every platform; its title-bar menu icon would be Qt's own logo.
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

LinuxTrayBackend::~LinuxTrayBackend() {
    call_on_gui([this] { delete host_.data(); });
}

void LinuxTrayBackend::notify_icon(unsigned op, const NotifyData& data) {
    const bool ran = call_on_gui([&] {
        if (op == NIM_DELETE) {
            delete host_.data();
            return;
        }
        if (!host_) {
            if (op != NIM_ADD) return;
            host_ = new TrayHost(owner()->menu(), queue());
            host_->icon->setObjectName(QString::fromStdString(class_name()));
        }
        host_->icon->setIcon(tray_qicon(data.icon_file));
        host_->icon->setToolTip(QString::fromStdString(data.szTip));
        host_->icon->show();
        if (data.with_info && !data.szInfo.empty()) {
            host_->icon->showMessage(QString::fromStdString(data.szInfoTitle), QString::fromStdString(data.szInfo),
                                     QSystemTrayIcon::Information, static_cast<int>(data.uTimeout));
        }
    });
    // The program is closing: nothing is left to serve.
    if (!ran) post_quit();
}

void LinuxTrayBackend::show_menu(const NumberedMenu&) {
    // Normally the context menu opens by itself on the right button.
    const bool ran = call_on_gui([this] {
        if (host_) host_->menu->popup(QCursor::pos());
    });
    if (!ran) post_quit();
}

QSystemTrayIcon* LinuxTrayBackend::tray_icon() const { return host_ ? host_->icon : nullptr; }

SysTrayIcon::SysTrayIcon(std::string icon, std::string hover_text, std::vector<MenuOption> menu_options,
                         std::function<void()> on_quit, std::function<void()> show_main_window,
                         std::string window_class_name)
    : SysTrayIcon(std::move(icon), std::move(hover_text), std::move(menu_options), std::move(on_quit),
                  std::move(show_main_window), std::move(window_class_name), std::make_unique<LinuxTrayBackend>()) {}

bool system_tray_available() { return QSystemTrayIcon::isSystemTrayAvailable(); }
