#pragma once
// Drains a window's RelayQueue on the GUI thread: first `first_delay_ms` after
// construction, then 100 ms after each run ends. Each run hands every waiting
// message, in posting order, to the handler. A handler that throws is reported
// on standard error and the relay goes on. Destroying the Relay (with its
// window) stops it; the queue may outlive it.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "common/relay_queue.h"

class Relay : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::string&)>;

    static constexpr int kInterval = 100;

    Relay(QObject* owner, std::shared_ptr<RelayQueue> queue, int first_delay_ms, Handler handler);

    // One run now: takes every waiting message. Does not re-arm; the timer does.
    void run_once();

private:
    void on_timeout();

    std::shared_ptr<RelayQueue> queue_;
    Handler handler_;
    QTimer timer_;
};
