// libFuzzer target over the fuzz entry named by FUZZ_TARGET_NAME at build time.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_entries.h"

namespace {

FuzzEntry Entry() {
    static const FuzzEntry entry = [] {
        FuzzEntry found = FindFuzzEntry(FUZZ_TARGET_NAME);
        if (found == nullptr) {
            std::fprintf(stderr, "no fuzz entry named %s\n", FUZZ_TARGET_NAME);
            std::abort();
        }
        return found;
    }();
    return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Entry()(data, size); }
