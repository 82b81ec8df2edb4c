#pragma once
// Notices that the local date has changed while the program runs, so that the
// day counts can be brought up to date: a timer armed for the next local
// midnight, never more than a minute away.
//
// Why the minute: QTimer runs on the monotonic clock, which stands still while
// the machine sleeps (Linux) and ignores changes of the wall clock (a time-zone
// change, the clock set by hand). The operating systems announce those events
// in different ways (WM_TIMECHANGE and WM_POWERBROADCAST on Windows, logind and
// timerfd on Linux); one cheap look at the wall clock per minute catches every
// case on both, at the cost of one wake-up a minute.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

#include "store/task_record.h"

class MidnightWatch : public QObject {
    Q_OBJECT
public:
    // on_new_day returns false when it could not do its work; the new date is
    // then not taken as seen, and the next check calls it again.
    MidnightWatch(NowFn now, std::function<bool()> on_new_day, QObject* parent = nullptr);

    // What the timer runs: calls on_new_day when the local date differs from
    // the one last seen (forward or back), then re-arms from the wall clock.
    void check();

    // How long the timer is armed for at `now`: until just after the next local
    // midnight, at most a minute.
    static int interval_ms(LocalTime now);

    int armed_ms() const { return timer_.interval(); }

private:
    NowFn now_;
    std::function<bool()> on_new_day_;
    std::chrono::local_days day_;
    QTimer timer_;
};
