#pragma once
// A tray backend whose hidden window is a message queue drained on the tray
// thread: posting, the loop, destroying the window and the quit message. What
// the shell shows (the icon, the menu) is left to the derived backend.

#include <memory>
#include <string>

#include "tray/tray_backend.h"
#include "tray/tray_message_queue.h"

class QueueTrayBackend : public TrayBackend {
public:
    QueueTrayBackend();

    unsigned register_taskbar_created() override { return 0; }
    void register_class(const std::string& class_name) override { class_name_ = class_name; }
    void create_window(SysTrayIcon& owner) override;
    void run_loop() override;
    void post_message(unsigned msg, TrayWParam wparam, TrayLParam lparam) override;
    void destroy_window() override;
    void post_quit() override;

    const std::shared_ptr<TrayMessageQueue>& queue() const { return queue_; }
    const std::string& class_name() const { return class_name_; }

protected:
    SysTrayIcon* owner() const { return owner_; }

private:
    std::shared_ptr<TrayMessageQueue> queue_;
    std::string class_name_;
    SysTrayIcon* owner_ = nullptr;
    bool window_alive_ = false;  // tray thread only
};
