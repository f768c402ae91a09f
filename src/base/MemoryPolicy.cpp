#include "base/MemoryPolicy.h"

#include <malloc.h>

#include "base/Log.h"

namespace kolib {

void KeepFreedMemoryForReuse() {
    // Setting either value also stops glibc from adjusting them itself as blocks are freed.
    if (mallopt(M_MMAP_THRESHOLD, kLargestHeapBlockBytes) != 1 ||
        mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) != 1) {
        Log(kLogInfo, "the allocator keeps its own policy for freed memory");
    }
}

}  // namespace kolib
