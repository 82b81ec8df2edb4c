#include "tray/queue_tray_backend.h"

#include "tray/sys_tray_icon.h"
#include "tray/win_messages.h"

QueueTrayBackend::QueueTrayBackend() : queue_(std::make_shared<TrayMessageQueue>()) {}

void QueueTrayBackend::create_window(SysTrayIcon& owner) {
    owner_ = &owner;
    window_alive_ = true;
}

void QueueTrayBackend::run_loop() {
    TrayMessage m;
    while (queue_->get(m)) {
        // Messages for a destroyed window are dropped, as the system does.
        if (window_alive_) owner_->window_proc(m.msg, m.wparam, m.lparam);
    }
}

void QueueTrayBackend::post_message(unsigned msg, TrayWParam wparam, TrayLParam lparam) {
    queue_->post(TrayMessage{msg, wparam, lparam});
}

void QueueTrayBackend::destroy_window() {
    if (!window_alive_) return;
    window_alive_ = false;
    // DestroyWindow sends WM_DESTROY straight to the window procedure.
    owner_->window_proc(WM_DESTROY, 0, 0);
}

void QueueTrayBackend::post_quit() { queue_->post_quit(); }
