#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include "tile/clock_notice.h"

namespace {

// Windows sends every top-level window WM_TIMECHANGE when the clock or the
// time zone is set, WM_SETTINGCHANGE when a setting changes (a new zone from
// the Settings app, automatic zone detection), and WM_POWERBROADCAST on resume;
// the filter sees them on their way to Tessly's own windows.
class MessageNotice : public ClockNotice, public QAbstractNativeEventFilter {
public:
    MessageNotice(QObject* parent, std::function<void()> changed) : ClockNotice(parent), changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~MessageNotice() override {
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    void expect(std::chrono::milliseconds) override {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        const bool resumed = msg->message == WM_POWERBROADCAST &&
                             (msg->wParam == PBT_APMRESUMEAUTOMATIC || msg->wParam == PBT_APMRESUMESUSPEND);
        // Several windows get each broadcast: the check is cheap and does
        // nothing when the date has not changed. Queued, so that the redraw
        // it may start does not run inside the message dispatch.
        if (msg->message == WM_TIMECHANGE || msg->message == WM_SETTINGCHANGE || resumed)
            QMetaObject::invokeMethod(
                this, [this] { changed_(); }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> changed_;
};

}  // namespace

ClockNotice* make_clock_notice(QObject* parent, std::function<void()> changed, Logger, const std::string&) {
    return new MessageNotice(parent, std::move(changed));
}
