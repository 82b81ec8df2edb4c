#include <cstdio>
#include <iostream>

#include "common/single_instance.h"

int report_guard_refusal(const GuardResult& result) {
    if (result.outcome == GuardOutcome::already_running) {
        std::cout << "程序已经在运行了" << std::endl;
        return 0;
    }
    std::cerr << "Tessly: cannot take the single-instance guard on " << result.address << ": " << result.error
              << std::endl;
    return 1;
}
