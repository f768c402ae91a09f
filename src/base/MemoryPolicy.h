#pragma once

namespace kolib {

// Lets the allocator keep freed memory for the next allocations instead of handing it back to the
// kernel at once. Downloads, cached files and their replies are buffers of up to a few MiB that come and
// go all the time; by default glibc maps each such block fresh and unmaps it when freed, so every new one
// is faulted in and zeroed page by page again, which costs more than moving the bytes (a batch of 1 MB
// downloads ran three times slower). Up to kKeptFreeBytes of freed heap stay with the process. Called
// once at the start of a program, before its threads.
void KeepFreedMemoryForReuse();

// Blocks up to this size come from the heap and are reused; larger ones are mapped on their own.
inline constexpr int kLargestHeapBlockBytes = 32 * 1024 * 1024;
// Freed memory at the top of the heap beyond this goes back to the kernel.
inline constexpr int kKeptFreeBytes = 64 * 1024 * 1024;

}  // namespace kolib
