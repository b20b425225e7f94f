/*
 * Tunes glibc's allocator, makes the heap grow once, then advises the kernel about the grown
 * range. That range is found by reading the program break before and after, so the settings must
 * come before the first allocation here.
 */
#include "platform/core/heap_reserve.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

void ReserveHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
    // mallopt takes an int, hence the cap at 1 GB. For 8 MB the mapping threshold below becomes 2
    // MB.
    const int pad = static_cast<int>(std::min<std::size_t>(bytes, std::size_t{1} << 30));
    if (mallopt(M_TOP_PAD, pad) == 0) return;
    mallopt(M_MMAP_THRESHOLD, pad / 4);
    // Small blocks until the heap has grown once, by the pad.
    char* const before = static_cast<char*>(sbrk(0));
    std::vector<void*> blocks;
    blocks.reserve(64);
    while (static_cast<char*>(sbrk(0)) == before && blocks.size() < 64) blocks.push_back(std::malloc(64 * 1024));
    char* const after = static_cast<char*>(sbrk(0));
    for (void* block : blocks) std::free(block);
    if (after <= before) return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Rounding inwards leaves only whole pages of the new growth, and madvise needs a page-aligned
    // start.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) & ~(page - 1);
    if (end <= start) return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    // Huge pages only fill whole aligned 2 MB: the part before the first boundary is made at once.
    const std::uintptr_t huge = std::uintptr_t{2} << 20;
    // A start of 0x1234000 gives a head of 0x1400000, or the end of the range if that comes first.
    const std::uintptr_t head = std::min(end, (start + huge - 1) & ~(huge - 1));
    if (head > start) madvise(reinterpret_cast<void*>(start), head - start, MADV_POPULATE_WRITE);
#endif
#else
    (void)bytes;
#endif
}

}  // namespace platform
