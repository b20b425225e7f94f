// The streaming loop over open standard pins: restarts, packet completions, the buffer switch
// and the copies between the host's buffers and the packets.
#ifndef DRAVIK_PIN_STREAMING_H
#define DRAVIK_PIN_STREAMING_H

#include <cstdint>

namespace dravik {

// True when some open pin streams through packets (real-time pins stay idle here).
bool PinStreamingPossible();
// Runs until the stop event; the waits start with the stop and restart events.
void RunPinStreams();
// The hand-over of the host's output (from the switch and from outputReady).
void HandOverOutput();
// Restarts other than asked ones, since the process started (underruns, overruns, stalls).
uint32_t GlitchRestarts();

}  // namespace dravik

#endif
