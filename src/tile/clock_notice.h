#pragma once
// The system's own word that the wall clock has moved other than by running:
// set by hand or by a time service, a new time zone, a resume from sleep. The
// midnight watch re-reads the date on it instead of looking every minute.
// (clock_notice_linux.cpp: a CLOCK_REALTIME timerfd, and inotify on the zone
// file's folder, since setting the zone does not set the clock;
// clock_notice_win.cpp: WM_TIMECHANGE, WM_SETTINGCHANGE and WM_POWERBROADCAST.)

#include <QObject>
#include <chrono>
#include <functional>
#include <string>

#include "common/log_fwd.h"

class ClockNotice : public QObject {
public:
    using QObject::QObject;

    // `in` from now on the wall clock the notice also fires, where the system
    // can wait on the wall clock itself (a time asleep then counts); elsewhere
    // the caller's own timer covers that moment.
    virtual void expect(std::chrono::milliseconds in) = 0;
};

// The file that names the local time zone where the system has one (Linux):
// it may be replaced, removed or made a link to a zone that is not there.
inline constexpr const char* kZoneFile = "/etc/localtime";

// `changed` runs on the GUI thread. Owned by `parent`. A notice the system
// cannot give is reported to `logger` (report_failure.h); the caller's own
// timer still keeps the date then. `zone_file` is a seam for tests.
ClockNotice* make_clock_notice(QObject* parent, std::function<void()> changed, Logger logger = {},
                               const std::string& zone_file = kZoneFile);
