#pragma once
// Notices that the local date has changed while the program runs, so that the
// day counts can be brought up to date: a timer armed for just after the next
// local midnight, plus the system's notice of a clock set by hand, a new time
// zone or a resume from sleep (ClockNotice).
//
// Why both: QTimer runs on the monotonic clock, which stands still while the
// machine sleeps (Linux) and ignores changes of the wall clock. Looking at the
// wall clock every minute would catch those too, but wakes the program all
// day; the system's notice costs nothing until something happens.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

#include "common/log.h"
#include "store/task_record.h"
#include "tile/clock_notice.h"

class MidnightWatch : public QObject {
    Q_OBJECT
public:
    // on_new_day returns false when it could not do its work; the new date is
    // then not taken as seen, and the next check calls it again.
    // `logger` receives what the system's clock notice cannot do;
    // `zone_file` is the file the notice watches for a new time zone (a
    // seam for tests).
    MidnightWatch(NowFn now, std::function<bool()> on_new_day, QObject* parent = nullptr, Logger logger = {},
                  const std::string& zone_file = kZoneFile);

    // What the timer and the notice run: calls on_new_day when the local date
    // differs from the one last seen (forward or back), then re-arms from the
    // wall clock.
    void check();

    // How long the timer is armed for at `now`: until just after the next
    // local midnight, at most an hour; a minute after a failed on_new_day.
    static int interval_ms(LocalTime now);

    int armed_ms() const { return timer_.interval(); }

private:
    void arm(int ms);

    NowFn now_;
    std::function<bool()> on_new_day_;
    std::chrono::local_days day_;
    QTimer timer_;
    ClockNotice* notice_ = nullptr;
};
