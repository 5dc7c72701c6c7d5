/*
 * Hands out zero-filled host memory and can be told to fail the next allocations.
 */
#include "host/memory.h"

#include <atomic>
#include <cstdlib>

#include "failure_injection.h"

namespace cinema {

namespace {
std::atomic<int> g_fail_allocations{0};
}  // namespace

void* AllocateHostMemory(std::size_t bytes) {
    // A request for zero bytes gives null without using up an injected failure.
    if (bytes == 0 || detail::TakeInjectedFailure(g_fail_allocations)) return nullptr;
    return std::calloc(1, bytes);
}

void FreeHostMemory(void* block) {
    std::free(block);
}

void FailNextMemoryAllocations(int count) {
    g_fail_allocations = count;
}

}  // namespace cinema
