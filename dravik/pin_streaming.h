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
// The hand-over of the host's output (from the switch and from outputReady).
void HandOverOutput();
// Restarts other than asked ones, since the process started (underruns, overruns, stalls).
uint32_t GlitchRestarts();

}  // namespace dravik

#endif
