// A heap set up for a short run that touches a few megabytes once.
#ifndef PLATFORM_CORE_HEAP_RESERVE_H
#define PLATFORM_CORE_HEAP_RESERVE_H

#include <cstddef>

namespace platform {

// Grows the heap in one step so that about `bytes` stand free at its top, keeps blocks up to
// `bytes` / 4 on it rather than in mappings of their own, and asks for transparent huge pages there:
// the first touches of a run then fault 2 MB at a time rather than 4 KB. Freed memory stays with
// the process. Does nothing where the C library or the kernel offers no such control (a sanitizer's
// allocator). Call it first in main, before any thread starts.
void ReserveHeap(std::size_t bytes);

}  // namespace platform

#endif
