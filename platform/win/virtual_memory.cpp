/*
 * Serves page allocations from anonymous private mmap regions. A shared table maps the start of a
 * region to its size, because munmap needs a length and the release call brings just the address.
 */
#include "platform/win/virtual_memory.h"

#include <sys/mman.h>

#include <map>
#include <mutex>

#include "platform/win/last_error.h"

namespace win {
namespace {

struct Mappings {
    std::mutex lock;
    std::map<void*, size_t> sizes;
};

Mappings& Mapped() {
    // Kept on the heap and not destroyed, so static destructors can still free memory through it.
    static Mappings& mappings = *new Mappings;
    return mappings;
}

}  // namespace

void* VirtualAlloc(void*, SIZE_T size, DWORD type, DWORD) {
    if (size == 0 || (type & (MEM_COMMIT | MEM_RESERVE)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Mappings& mappings = Mapped();
    std::lock_guard<std::mutex> hold(mappings.lock);
    mappings.sizes[memory] = size;
    return memory;
}

BOOL VirtualFree(void* address, SIZE_T size, DWORD type) {
    // Decommitting leaves the pages mapped; MEM_RELEASE is what gives them back.
    if (type == MEM_DECOMMIT) return TRUE;
    Mappings& mappings = Mapped();
    std::lock_guard<std::mutex> hold(mappings.lock);
    auto found = mappings.sizes.find(address);
    if (type != MEM_RELEASE || size != 0 || found == mappings.sizes.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ::munmap(address, found->second);
    // The lock is still held, so another thread that gets the same address from mmap records it
    // after this erase, not before.
    mappings.sizes.erase(found);
    return TRUE;
}

BOOL VirtualLock(void* address, SIZE_T size) {
    if (::mlock(address, size) != 0) {
        SetLastError(ERROR_WORKING_SET_QUOTA);
        return FALSE;
    }
    return TRUE;
}

BOOL VirtualUnlock(void* address, SIZE_T size) { return ::munlock(address, size) == 0 ? TRUE : FALSE; }

}  // namespace win
