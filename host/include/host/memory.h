// The host's memory allocator, which plugins use for the plain records the host copies and frees for them.
#pragma once

#include <cstddef>

namespace cinema {

// A zeroed block of `bytes` (at least 1), aligned for any plain record; null when the host refuses (see
// FailNextMemoryAllocations) or the size is 0.
void* AllocateHostMemory(std::size_t bytes);
// Null is ignored.
void FreeHostMemory(void* block);

// Failure injection: the next `count` allocations answer null.
void FailNextMemoryAllocations(int count);

}  // namespace cinema
