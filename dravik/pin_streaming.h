// The streaming loop over the open pins: restarts, packet completions, the real-time master's
// polling, the buffer switch and the copies between the host's buffers and the packets or
// cyclic buffers.
#ifndef DRAVIK_PIN_STREAMING_H
#define DRAVIK_PIN_STREAMING_H

#include <cstdint>

namespace dravik {

// True when some pin is open (else the streaming thread runs its device-less loop).
bool PinStreamingPossible();
// Runs until the stop event; the waits start with the stop and restart events.
void RunPinStreams();
// The hand-over of the host's output (from the switch and from outputReady on any thread).
void HandOverOutput();

enum class RestartCause : uint32_t {
    kUnderrun,     // a render pin played everything it had
    kOverrun,      // a capture pin filled all its packets before they were read
    kLateCapture,  // render packets piled up against the capture pins
    kStall,        // a running pin without an event for a second
    kSilence,      // no event at all for a second
    kWatchdog,     // the watchdog's heartbeat grew old
    kRunFailed,    // a render pin refused to run
    kZeroTimeouts, // the real-time master's poll found its device ahead 64 times running
    kCount,
};

// Restarts other than asked ones since the process started, in all and by cause.
uint32_t GlitchRestarts();
uint32_t GlitchRestarts(RestartCause cause);

}  // namespace dravik

#endif
