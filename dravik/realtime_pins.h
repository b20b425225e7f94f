// Real-time (cyclic buffer) pins in a stream: where their copies stand, how far their device has
// gone, and the polling clock of the master pin that paces a stream of real-time pins only.
#ifndef DRAVIK_REALTIME_PINS_H
#define DRAVIK_REALTIME_PINS_H

#include <cstdint>

namespace dravik {

struct PinNode;
struct PinStream;

// Frames walked one at a time through a buffer, wrapping from its end to its start.
struct FrameRing {
    uint8_t* base = nullptr;
    uint32_t bytes = 0;  // whole frames
    uint32_t at = 0;     // byte offset of the next frame
    uint32_t align = 0;

    // The next frame, or null when the ring holds none.
    uint8_t* Next() {
        if (base == nullptr || align == 0 || bytes < align) return nullptr;
        uint8_t* frame = base + at;
        at += align;
        if (at + align > bytes) at = 0;
        return frame;
    }
};

// The whole frames of a pin's cyclic buffer in bytes (0 when it has none).
uint32_t CyclicBytes(const PinStream& stream);

// Byte offset `offset + delta` within a cyclic buffer of `bytes` bytes.
uint32_t WrapOffset(uint32_t offset, int64_t delta, uint32_t bytes);

// Where a stream start puts the copies: render F frames past the buffer's start, capture F before its end.
uint32_t StartDataPosition(bool render, uint32_t cyclicBytes, uint32_t frames, uint32_t align);

// The distance in bytes between the copies' data position and where they happen: render writes
// ahead of it, capture reads behind it. May be negative for capture; laps of the cyclic buffer
// (`cyclicBytes`) are dropped, so a stored "BufferPosition" of any size is harmless.
int64_t CopyLead(bool render, uint32_t bufferPositionMs, uint32_t startOffsetMs, uint32_t rate, uint32_t align,
                 uint32_t cyclicBytes);

// A real-time pin's copy state and the device position seen by the master's polling.
struct RealtimeCursor {
    uint32_t dataPosition = 0;  // byte offset in the cyclic buffer
    uint32_t lastPosition = 0;
    uint64_t wraps = 0;
    uint64_t played = 0;

    void Reset(uint32_t startPosition) { *this = RealtimeCursor{startPosition}; }
    // Bytes the device has moved since the stream start, given its position now.
    uint64_t Advance(uint32_t position, uint32_t cyclicBytes);
};

// True while the master's device has not yet reached the end of `periods` host periods.
bool MasterBehind(uint64_t played, uint32_t streamRate, uint32_t align, uint32_t frames, uint32_t periods, uint32_t pinRate);

// Polls a pin's position, yielding between reads, until it reaches `bytes` or `limitMs` passed.
void AwaitPosition(PinNode* pin, uint32_t bytes, uint32_t limitMs);

// Host periods a stream of real-time pins lets pass before the host is first called: 2 × P + 1.
uint32_t RealtimeWarmUp(uint32_t periodsPerCycle);

// The waits of the streaming loop: the master polls every millisecond and runs a period as soon
// as its device has played it; a run of zero time-outs means the loop cannot keep up.
class MasterClock {
public:
    static constexpr uint32_t kNoMasterWaitMs = 1000;
    static constexpr uint32_t kZeroTimeoutLimit = 64;

    void Reset() { *this = MasterClock{}; }
    // The next wait's time-out in ms; false when the zero time-outs ran out (restart).
    bool NextWait(bool master, uint32_t now, uint32_t& waitMs);
    // After a master time-out: a period ran (`switched`); `behind` says whether the device has
    // still to reach the periods done.
    void Polled(bool switched, bool behind, uint32_t now);

private:
    uint32_t periodCounter_ = 0;
    uint32_t deadline_ = 0;
    bool deadlineValid_ = false;
    uint32_t zeroTimeouts_ = 0;
};

}  // namespace dravik

#endif
