#pragma once
// Drains a window's RelayQueue on the GUI thread: once `first_delay_ms` after
// construction, then whenever a message is posted (the poster wakes the GUI
// thread with one queued call, coalesced until the run finds the queue empty).
// No timer is armed after the first run, so an idle relay costs nothing. Each
// run hands every waiting message, in posting order, to the handler. A handler
// that throws is reported on standard error and the relay goes on. Destroying
// the Relay (with its window) stops it; the queue may outlive it, and a worker
// that posts afterwards wakes nobody.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class RelayQueue;

class Relay : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::string&)>;

    Relay(QObject* owner, std::shared_ptr<RelayQueue> queue, int first_delay_ms, Handler handler);
    ~Relay() override;

    // One run now: takes every waiting message. A run started from inside a
    // handler (a nested event loop) returns at once; the outer run goes on.
    void run_once();

    // True until the first run; messages posted before it wait for it.
    bool first_run_pending() const { return first_timer_.isActive(); }

private:
    void first_run();

    std::shared_ptr<RelayQueue> queue_;
    Handler handler_;
    QTimer first_timer_{this};
    bool running_ = false;
};
