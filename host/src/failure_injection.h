// Counters of the host's failure injection: "the next N calls fail".
#pragma once

#include <atomic>

namespace cinema::detail {

// Takes one failure from the counter; false when none is left.
inline bool TakeInjectedFailure(std::atomic<int>& remaining) {
    int n = remaining.load();
    while (n > 0) {
        if (remaining.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

}  // namespace cinema::detail
