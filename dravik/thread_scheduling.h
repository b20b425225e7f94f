// The streaming thread's place in the system scheduler.
#ifndef DRAVIK_THREAD_SCHEDULING_H
#define DRAVIK_THREAD_SCHEDULING_H

namespace dravik {

// Moves the calling thread to first-in-first-out real-time scheduling at a modest priority;
// false when the system does not allow it (no privilege, no real-time budget), which is harmless.
bool RaiseToFifoScheduling();

}  // namespace dravik

#endif
