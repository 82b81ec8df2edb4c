#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "common/report_failure.h"
#include "tile/clock_notice.h"

namespace {

constexpr const char* kAction = "时钟变化通知";

void report_errno(const Logger& logger, const char* call, int error) {
    report_failure_text(logger, kAction, std::string(call) + ": " + std::strerror(error));
}

// One timerfd on the wall clock, armed at an absolute moment with
// TFD_TIMER_CANCEL_ON_SET: it becomes readable at that moment (also when the
// machine slept through it) and, with ECANCELED, whenever the clock is set.
// A new zone leaves the clock alone: inotify on the zone file's folder sees
// the file replaced (a link renamed over it, as timedatectl does), removed,
// made anew or rewritten. The folder, since the file itself is swapped; only
// events of that name count, and nothing wakes while the folder is quiet.
class TimerfdNotice : public ClockNotice {
public:
    TimerfdNotice(QObject* parent, std::function<void()> changed, Logger logger, const std::string& zone_file)
        : ClockNotice(parent),
          changed_(std::move(changed)),
          logger_(std::move(logger)),
          fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (fd_ < 0) {
            // The caller's timer alone keeps the date then.
            report_errno(logger_, "timerfd_create", errno);
            return;
        }
        watch_zone(zone_file);
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            if (read(fd_, &expirations, sizeof expirations) < 0) {
                const int error = errno;
                if (error == EAGAIN) return;
                // ECANCELED is the clock being set: the news itself.
                if (error != ECANCELED) report_errno(logger_, "read", error);
            }
            // Expired or cancelled, it is news (and anything else is safest
            // taken as news): changed_ re-arms through expect().
            changed_();
        });
    }

    ~TimerfdNotice() override {
        delete notifier_;
        delete zone_notifier_;
        if (fd_ >= 0) close(fd_);
        if (zone_fd_ >= 0) close(zone_fd_);
    }

    void expect(std::chrono::milliseconds in) override {
        if (fd_ < 0) return;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const auto at = std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec} + in;
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(std::chrono::floor<std::chrono::seconds>(at).count());
        spec.it_value.tv_nsec = static_cast<long>((at - std::chrono::floor<std::chrono::seconds>(at)).count());
        if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0)
            report_errno(logger_, "timerfd_settime", errno);
    }

private:
    void watch_zone(const std::string& zone_file) {
        const size_t slash = zone_file.find_last_of('/');
        if (slash == std::string::npos) return;
        const std::string folder = slash == 0 ? "/" : zone_file.substr(0, slash);
        zone_name_ = zone_file.substr(slash + 1);
        zone_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (zone_fd_ < 0) {
            report_errno(logger_, "inotify_init1", errno);
            return;
        }
        if (inotify_add_watch(zone_fd_, folder.c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_ATTRIB) < 0) {
            report_errno(logger_, ("inotify_add_watch " + folder).c_str(), errno);
            close(zone_fd_);
            zone_fd_ = -1;
            return;
        }
        zone_notifier_ = new QSocketNotifier(zone_fd_, QSocketNotifier::Read, this);
        connect(zone_notifier_, &QSocketNotifier::activated, this, [this] {
            bool zone = false;
            alignas(inotify_event) char buffer[4096];
            for (;;) {
                const ssize_t n = read(zone_fd_, buffer, sizeof buffer);
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len && zone_name_ == event->name) zone = true;
                    // The queue ran over: whatever was lost may have been the zone.
                    if (event->mask & IN_Q_OVERFLOW) zone = true;
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (zone) changed_();
        });
    }

    std::function<void()> changed_;
    Logger logger_;
    int fd_;
    QSocketNotifier* notifier_ = nullptr;
    int zone_fd_ = -1;
    std::string zone_name_;
    QSocketNotifier* zone_notifier_ = nullptr;
};

}  // namespace

ClockNotice* make_clock_notice(QObject* parent, std::function<void()> changed, Logger logger,
                               const std::string& zone_file) {
    return new TimerfdNotice(parent, std::move(changed), std::move(logger), zone_file);
}
