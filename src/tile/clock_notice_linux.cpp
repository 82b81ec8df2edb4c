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
class TimerfdNotice : public ClockNotice {
public:
    TimerfdNotice(QObject* parent, std::function<void()> changed, Logger logger)
        : ClockNotice(parent),
          changed_(std::move(changed)),
          logger_(std::move(logger)),
          fd_(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (fd_ < 0) {
            // The caller's timer alone keeps the date then.
            report_errno(logger_, "timerfd_create", errno);
            return;
        }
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
        if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0)
            report_errno(logger_, "timerfd_settime", errno);
    }

private:
    std::function<void()> changed_;
    Logger logger_;
    int fd_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace

ClockNotice* make_clock_notice(QObject* parent, std::function<void()> changed, Logger logger) {
    return new TimerfdNotice(parent, std::move(changed), std::move(logger));
}
