#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "tile/clock_notice.h"

namespace {

// One timerfd on the wall clock, armed at an absolute moment with
// TFD_TIMER_CANCEL_ON_SET: it becomes readable at that moment (also when the
// machine slept through it) and, with ECANCELED, whenever the clock is set.
class TimerfdNotice : public ClockNotice {
public:
    TimerfdNotice(QObject* parent, std::function<void()> changed)
        : ClockNotice(parent),
          changed_(std::move(changed)),
          fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (fd_ < 0) return;  // the caller's timer alone keeps the date then
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // Either way (expired, or ECANCELED for a set clock) it is news;
            // changed_ re-arms through expect().
            if (read(fd_, &expirations, sizeof expirations) < 0 && errno == EAGAIN) return;
            changed_();
        });
    }

    ~TimerfdNotice() override {
        delete notifier_;
        if (fd_ >= 0) close(fd_);
    }

    void expect(std::chrono::milliseconds in) override {
        if (fd_ < 0) return;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const auto at = std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec} + in;
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(std::chrono::floor<std::chrono::seconds>(at).count());
        spec.it_value.tv_nsec = static_cast<long>((at - std::chrono::floor<std::chrono::seconds>(at)).count());
        timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    }

private:
    std::function<void()> changed_;
    int fd_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

ClockNotice* make_clock_notice(QObject* parent, std::function<void()> changed) {
    return new TimerfdNotice(parent, std::move(changed));
}
