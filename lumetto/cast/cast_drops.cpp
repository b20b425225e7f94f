/*
 * Keeps one process-wide atomic count that several threads can raise, and logs drops 1 to 10, then
 * 1000, 2000 and so on.
 */
#include "cast/cast_drops.h"

#include <QDebug>

#include <atomic>

namespace {
std::atomic<uint64_t> dropped{0};
constexpr uint64_t kLoggedFirst = 10;
constexpr uint64_t kLogEvery = 1000;
}  // namespace

void countDroppedCastMessage(const char* why) {
    const uint64_t count = ++dropped;
    if (count <= kLoggedFirst || count % kLogEvery == 0)
        qWarning().noquote() << "cast: dropped a message:" << why << QStringLiteral("(%1 so far)").arg(count);
}

uint64_t droppedCastMessages() { return dropped.load(); }
