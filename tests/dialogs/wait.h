#pragma once
// Waiting in GoogleTest for something the event loop or a worker brings about.
// (Qt's QTRY_* macros report failures to QTest, which GoogleTest never sees.)

#include <QCoreApplication>
#include <QTest>
#include <chrono>

// Serves the event loop until cond holds; false if it still does not after
// the limit (a generous bound against a hung test, not a speed check).
template <class Cond>
bool wait_until(Cond cond, int limit_ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QTest::qWait(10);
    }
    return true;
}
