#include "support/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_largest{0};

}  // namespace

// Replaces the global allocation functions of the program this file is linked into; the array and
// sized forms reach these through their standard defaults.
void* operator new(size_t size) {
    size_t largest = g_largest.load(std::memory_order_relaxed);
    while (size > largest && !g_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    std::free(block);
}

namespace testing_support {

void ResetLargestAllocation() {
    g_largest.store(0, std::memory_order_relaxed);
}

size_t LargestAllocation() {
    return g_largest.load(std::memory_order_relaxed);
}

}  // namespace testing_support
