#pragma once
// Carries out a call on the GUI thread while the calling worker thread waits.
// Called on the GUI thread itself, it runs the call at once. It never deadlocks
// on the way out: once gui_call_shutdown() has run (the event loop is over),
// waiting callers are woken and new calls are refused.

#include <exception>
#include <functional>

class QObject;

// Returns true when fn has run; false when the program is closing and fn did
// not run. An exception thrown by fn is rethrown in the calling thread.
bool call_on_gui(const std::function<void()>& fn);

// Marks the program as closing and wakes every waiting caller.
void gui_call_shutdown();

// How many callers are waiting right now (their calls queued or running).
int gui_call_waiting();

// Undoes gui_call_shutdown(): for tests that run several event loops.
void gui_call_reset();

// Wraps fn so that, called on any thread (a store's worker telling a write's
// outcome), it runs later on the GUI thread, if `context` still exists then.
// The caller never waits. Make it on the GUI thread.
std::function<void(std::exception_ptr)> later_on_gui(QObject* context, std::function<void(std::exception_ptr)> fn);
