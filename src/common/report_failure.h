#pragma once
// User actions that fail (a bad date, a missing schedule, a store error)
// end at the failing step; the failure is reported on standard error and the
// window stays as it is.

#include <exception>
#include <iostream>

template <class F>
void report_failure(const char* action, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        std::cerr << action << ": " << e.what() << std::endl;
    }
}
