#include "tile/midnight_watch.h"

#include <algorithm>

#include "tile/clock_notice.h"

namespace {
// A very coarse timer fires to the nearest second: aim a second past midnight
// so that it never fires on the old day.
constexpr std::int64_t kPastMidnightMs = 1'000;
// After a failed on_new_day: try again soon rather than tomorrow.
constexpr int kRetryMs = 60'000;
// The timer measures real time, the distance to midnight is one of local
// time: on the day a daylight-saving change falls, the two differ by the
// shift. Armed at most an hour ahead, the last arming before midnight never
// spans a change (they fall in the small hours), at 24 wake-ups a day.
constexpr std::int64_t kMaxWaitMs = 3'600'000;
}  // namespace

MidnightWatch::MidnightWatch(NowFn now, std::function<bool()> on_new_day, QObject* parent, Logger logger,
                             const std::string& zone_file)
    : QObject(parent), now_(std::move(now)), on_new_day_(std::move(on_new_day)) {
    const LocalTime t = now_();
    day_ = std::chrono::floor<std::chrono::days>(t);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &MidnightWatch::check);
    notice_ = make_clock_notice(
        this, [this] { check(); }, std::move(logger), zone_file);
    arm(interval_ms(t));
}

int MidnightWatch::interval_ms(LocalTime now) {
    const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(next_midnight(now) - now).count();
    return static_cast<int>(std::min(until + kPastMidnightMs, kMaxWaitMs));
}

void MidnightWatch::arm(int ms) {
    timer_.start(ms);
    notice_->expect(std::chrono::milliseconds{ms});
}

void MidnightWatch::check() {
    const LocalTime t = now_();
    const auto today = std::chrono::floor<std::chrono::days>(t);
    if (today != day_ && (!on_new_day_ || on_new_day_())) day_ = today;
    arm(today != day_ ? std::min(kRetryMs, interval_ms(t)) : interval_ms(t));
}
