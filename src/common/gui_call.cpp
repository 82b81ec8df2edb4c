#include "common/gui_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Heap-allocated for the life of the process: a static mutex or condition
// variable would be destroyed under a detached thread still waiting on it.
struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool closing = false;
};
Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

struct Call {
    bool done = false;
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
        [call, fn] {
            std::exception_ptr error;
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
            Shared& s = shared();
            std::lock_guard lock(s.mutex);
            call->done = true;
            call->error = error;
            s.cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(s.mutex);
    s.cv.wait(lock, [&] { return call->done || s.closing; });
    if (!call->done) return false;
    if (call->error) std::rethrow_exception(call->error);
    return true;
}

void gui_call_shutdown() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.closing = true;
    s.cv.notify_all();
}

void gui_call_reset() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.closing = false;
}
