/*
 * Sends raw debug text to the place an environment variable names. The variable is looked up on
 * each call, so no setting or open file is kept between writes, and one process-wide mutex covers
 * the whole write.
 */
#include "platform/core/debug_sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

const char* Target() {
    const char* target = std::getenv("NOTARIX_DEBUG");
    return (target == nullptr || *target == 0) ? nullptr : target;
}

}  // namespace

bool DebugSinkEnabled() { return Target() != nullptr; }

void WriteDebugText(const char* text, size_t length) {
    const char* target = Target();
    if (target == nullptr || text == nullptr) return;
    // Keeps lines of different threads apart.
    static std::mutex writing;
    std::lock_guard<std::mutex> hold(writing);
    if (std::strcmp(target, "1") == 0) {
        std::fwrite(text, 1, length, stderr);
        std::fflush(stderr);
        return;
    }
    // Opened in append mode for each text, so earlier text stays and fclose flushes the new bytes.
    FILE* out = std::fopen(target, "a");
    if (out == nullptr) return;
    std::fwrite(text, 1, length, out);
    std::fclose(out);
}

}  // namespace platform
