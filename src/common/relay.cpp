#include "common/relay.h"

#include <exception>
#include <iostream>

#include "common/relay_queue.h"

Relay::Relay(QObject* owner, std::shared_ptr<RelayQueue> queue, int first_delay_ms, Handler handler)
    : QObject(owner), queue_(std::move(queue)), handler_(std::move(handler)) {
    // A coarse timer: the relay needs no precision and must not raise the
    // system timer resolution for the life of the program.
    first_timer_.setTimerType(Qt::CoarseTimer);
    first_timer_.setSingleShot(true);
    connect(&first_timer_, &QTimer::timeout, this, &Relay::first_run);
    first_timer_.start(first_delay_ms);
}

Relay::~Relay() {
    // After this no poster reaches the relay; a wake-up already queued for it
    // is discarded with the object.
    queue_->set_waker({});
}

void Relay::first_run() {
    // From here on each post that finds the queue drained queues one call of
    // run_once on this thread; postEvent is safe from any thread, and the
    // waker is removed (under the queue's lock) before this object goes.
    queue_->set_waker([this] { QMetaObject::invokeMethod(this, &Relay::run_once, Qt::QueuedConnection); });
    run_once();
}

void Relay::run_once() {
    if (running_) return;
    running_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
    while (auto message = queue_->take()) {
        try {
            handler_(*message);
        } catch (const std::exception& e) {
            std::cerr << "relay: handling '" << *message << "' failed: " << e.what() << std::endl;
        }
    }
}
