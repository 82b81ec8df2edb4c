#include "common/gui_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "common/report_failure.h"

namespace {

// Heap-allocated for the life of the process: a static mutex or condition
// variable would be destroyed under a detached thread still waiting on it.
struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool closing = false;
    int waiting = 0;  // callers blocked in call_on_gui
};
Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

struct Call {
    bool running = false;  // the GUI thread has started it: the caller waits it out
    bool done = false;
    bool abandoned = false;  // the caller gave up waiting: its captures are gone
    std::exception_ptr error;
};

}  // namespace

bool call_on_gui(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    Shared& s = shared();
    {
        std::lock_guard lock(s.mutex);
        if (s.closing) return false;
    }
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        app,
        [call, &fn] {
            Shared& s = shared();
            {
                std::lock_guard lock(s.mutex);
                if (call->abandoned) return;
                call->running = true;
            }
            // The caller is still waiting, so fn and what it refers to live.
            std::exception_ptr error;
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(s.mutex);
            call->done = true;
            call->error = error;
            s.cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(s.mutex);
    ++s.waiting;
    s.cv.wait(lock, [&] { return call->done || (s.closing && !call->running); });
    --s.waiting;
    if (!call->done) {
        call->abandoned = true;
        return false;
    }
    if (call->error) std::rethrow_exception(call->error);
    return true;
}

void gui_call_shutdown() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.closing = true;
    s.cv.notify_all();
}

int gui_call_waiting() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return s.waiting;
}

void gui_call_reset() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.closing = false;
}

std::function<void(std::exception_ptr)> later_on_gui(QObject* context, std::function<void(std::exception_ptr)> fn) {
    QPointer<QObject> guard(context);
    return [guard, fn = std::move(fn)](std::exception_ptr error) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [guard, fn, error] {
                // On the event loop: whatever fn throws ends here, reported.
                try {
                    if (guard) fn(error);
                } catch (const std::exception& e) {
                    report_failure_text(Logger(), "保存数据", e.what());
                }
            },
            Qt::QueuedConnection);
    };
}
