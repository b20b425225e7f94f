// libFuzzer target over the fuzz entry named by FUZZ_TARGET_NAME at build time.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_entries.h"
#include "tests/fuzz/fuzz_work_bound.h"

namespace {

const NamedFuzzEntry& Target() {
    static const NamedFuzzEntry* const target = [] {
        const NamedFuzzEntry* found = FindFuzzEntry(FUZZ_TARGET_NAME);
        if (found == nullptr) {
            std::fprintf(stderr, "no fuzz entry named %s\n", FUZZ_TARGET_NAME);
            std::abort();
        }
        return found;
    }();
    return *target;
}

}  // namespace

// -1 keeps an input past the work bound out of the corpus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NamedFuzzEntry& target = Target();
    if (target.notates && !WithinFuzzWork(data, size)) return -1;
    return target.entry(data, size);
}
