#include "common/relay.h"

#include <exception>
#include <iostream>

Relay::Relay(QObject* owner, std::shared_ptr<RelayQueue> queue, int first_delay_ms, Handler handler)
    : QObject(owner), queue_(std::move(queue)), handler_(std::move(handler)) {
    // A coarse timer: the relay needs no precision and must not raise the
    // system timer resolution for the life of the program.
    timer_.setTimerType(Qt::CoarseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Relay::on_timeout);
    timer_.start(first_delay_ms);
}

void Relay::run_once() {
    while (auto message = queue_->take()) {
        try {
            handler_(*message);
        } catch (const std::exception& e) {
            std::cerr << "relay: handling '" << *message << "' failed: " << e.what() << std::endl;
        }
    }
}

void Relay::on_timeout() {
    run_once();
    timer_.start(kInterval);
}
