/*
 * Does the position arithmetic for cyclic buffers and times the polling of the master pin. Device
 * positions go through RealtimeCursor::Advance to become a running byte count, MasterBehind
 * compares that count with the host periods done, and the answer reaches MasterClock::Polled,
 * which sets the deadline for the next NextWait.
 */
#include "dravik/realtime_pins.h"

#include "dravik/pins.h"
#include "platform/win/sync_objects.h"
#include "platform/win/system_time.h"

namespace dravik {

uint32_t CyclicBytes(const PinStream& stream) {
    if (stream.bufferStart == nullptr || stream.bufferEnd <= stream.bufferStart || stream.blockAlign == 0) return 0;
    uint64_t bytes = static_cast<uint64_t>(stream.bufferEnd - stream.bufferStart);
    // Rounds down to whole frames: 4100 bytes with 8-byte frames give 4096.
    return static_cast<uint32_t>(bytes / stream.blockAlign * stream.blockAlign);
}

uint32_t WrapOffset(uint32_t offset, int64_t delta, uint32_t bytes) {
    if (bytes == 0) return 0;
    // Both terms are reduced before adding, and a negative remainder is lifted by one lap: offset
    // 100, delta -300 and 1000 bytes give -200, then 800.
    int64_t wrapped = (static_cast<int64_t>(offset % bytes) + delta % static_cast<int64_t>(bytes)) % static_cast<int64_t>(bytes);
    return static_cast<uint32_t>(wrapped < 0 ? wrapped + bytes : wrapped);
}

uint32_t StartDataPosition(bool render, uint32_t cyclicBytes, uint32_t frames, uint32_t align) {
    int64_t lead = static_cast<int64_t>(frames) * align;
    return render ? WrapOffset(0, lead, cyclicBytes) : WrapOffset(0, -lead, cyclicBytes);
}

int64_t CopyLead(bool render, uint32_t bufferPositionMs, uint32_t startOffsetMs, uint32_t rate, uint32_t align,
                 uint32_t cyclicBytes) {
    if (cyclicBytes == 0) return 0;
    __int128 ms = render ? __int128{bufferPositionMs} + startOffsetMs : __int128{bufferPositionMs} - startOffsetMs;
    // Divides down to whole frames before multiplying by the frame size, so the lead does not
    // split a frame: 8 ms at 44100 Hz is 352 frames, or 2816 bytes at 8 bytes each.
    return static_cast<int64_t>(ms * rate / 1000 * align % cyclicBytes);
}

uint64_t RealtimeCursor::Advance(uint32_t position, uint32_t cyclicBytes) {
    if (cyclicBytes == 0) return played;
    uint32_t p = position % cyclicBytes;
    // A position lower than the last one counts as one lap, so calls must come at least once per
    // lap. In a 1000-byte buffer, 900 followed by 100 gives 1100 bytes played.
    if (p < lastPosition) ++wraps;
    lastPosition = p;
    played = wraps * cyclicBytes + p;
    return played;
}

bool MasterBehind(uint64_t played, uint32_t streamRate, uint32_t align, uint32_t frames, uint32_t periods, uint32_t pinRate) {
    // 128-bit products: a long stream's byte count times the rate leaves 64 bits behind.
    unsigned __int128 device = static_cast<unsigned __int128>(played) * streamRate;
    // Compares two durations by cross-multiplying, which avoids rounding. With 8-byte frames, 3528
    // bytes at 44100 Hz and one period of 480 frames at 48000 Hz are both 10 ms; the products are
    // equal, so the device is not behind.
    unsigned __int128 due = static_cast<unsigned __int128>(uint64_t{align} * frames) * periods * pinRate;
    return device < due;
}

void AwaitPosition(PinNode* pin, uint32_t bytes, uint32_t limitMs) {
    // The unsigned difference stays right when the millisecond timer wraps.
    uint32_t start = win::timeGetTime();
    while (ReadPosition(pin) < bytes && win::timeGetTime() - start < limitMs) win::Sleep(0);
}

uint32_t RealtimeWarmUp(uint32_t periodsPerCycle) { return 2 * periodsPerCycle + 1; }

bool MasterClock::NextWait(bool master, uint32_t now, uint32_t& waitMs) {
    int64_t timeout = -1;
    if (master) {
        // Until a first period is counted the master does not wait at all. Later the signed
        // difference tells a passed deadline from a coming one, even across a timer wrap.
        if (periodCounter_ == 0) timeout = 0;
        else if (deadlineValid_) timeout = static_cast<int32_t>(deadline_ - now) < 0 ? 0 : deadline_ - now;
    }
    if (timeout == 0) {
        // The 64th zero time-out in a row returns false and leaves waitMs untouched; any other
        // wait restarts the count.
        if (++zeroTimeouts_ >= kZeroTimeoutLimit) return false;
    } else {
        zeroTimeouts_ = 0;
    }
    waitMs = timeout < 0 ? kNoMasterWaitMs : static_cast<uint32_t>(timeout);
    return true;
}

void MasterClock::Polled(bool switched, bool behind, uint32_t now) {
    if (switched) ++periodCounter_;
    // A device that is behind is polled again in 1 ms; otherwise the deadline is already due and
    // the next wait is zero.
    deadline_ = now + (behind ? 1 : 0);
    deadlineValid_ = true;
}

}  // namespace dravik
