#pragma once
// A tray backend for the logic's tests: the real queue-driven hidden window and
// loop, with the shell's part (icon, menu) written down instead of shown.

#include <memory>
#include <string>
#include <vector>

#include "tray/queue_tray_backend.h"
#include "tray/sys_tray_icon.h"

struct TrayRecord {
    std::vector<std::string> events;  // in call order
    std::vector<std::pair<unsigned, NotifyData>> sends;
};

class RecordingBackend : public QueueTrayBackend {
public:
    RecordingBackend(TrayRecord& record, unsigned taskbar_created) : record_(record), taskbar_(taskbar_created) {}

    unsigned register_taskbar_created() override { return taskbar_; }
    void notify_icon(unsigned op, const NotifyData& data) override {
        record_.events.push_back("notify_icon " + std::to_string(op));
        record_.sends.emplace_back(op, data);
    }
    void show_menu(const NumberedMenu&) override { record_.events.push_back("show_menu"); }
    void destroy_window() override {
        record_.events.push_back("destroy_window");
        QueueTrayBackend::destroy_window();
    }
    void post_quit() override {
        record_.events.push_back("post_quit");
        QueueTrayBackend::post_quit();
    }

private:
    TrayRecord& record_;
    unsigned taskbar_;
};

// An icon on a recording backend; on_quit and a left click are written down too.
inline std::unique_ptr<SysTrayIcon> recorded_icon(TrayRecord& record, std::vector<MenuOption> options,
                                                  std::string icon_path = "no-such-icon.ico",
                                                  unsigned taskbar_created = 0) {
    return std::make_unique<SysTrayIcon>(
        std::move(icon_path), "Tessly", std::move(options), [&record] { record.events.push_back("on_quit"); },
        [&record] { record.events.push_back("show_window"); }, "",
        std::make_unique<RecordingBackend>(record, taskbar_created));
}
