#include "tile/midnight_watch.h"

#include <algorithm>

namespace {
constexpr std::int64_t kMaxWaitMs = 60'000;
// A very coarse timer fires to the nearest second: aim a second past midnight
// so that it never fires on the old day.
constexpr std::int64_t kPastMidnightMs = 1'000;
}  // namespace

MidnightWatch::MidnightWatch(NowFn now, std::function<bool()> on_new_day, QObject* parent)
    : QObject(parent), now_(std::move(now)), on_new_day_(std::move(on_new_day)) {
    const LocalTime t = now_();
    day_ = std::chrono::floor<std::chrono::days>(t);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &MidnightWatch::check);
    timer_.start(interval_ms(t));
}

int MidnightWatch::interval_ms(LocalTime now) {
    const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(next_midnight(now) - now).count();
    return static_cast<int>(std::min(until + kPastMidnightMs, kMaxWaitMs));
}

void MidnightWatch::check() {
    const LocalTime t = now_();
    const auto today = std::chrono::floor<std::chrono::days>(t);
    const bool changed = today != day_;
    timer_.start(interval_ms(t));
    if (!changed) return;
    if (!on_new_day_ || on_new_day_()) day_ = today;
}
