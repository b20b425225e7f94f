// Messages from the network that were not acted on: counted, and written to the log.
#ifndef LUMETTO_CAST_CAST_DROPS_H
#define LUMETTO_CAST_CAST_DROPS_H

#include <cstdint>

// Counts one dropped message and logs why: the first few, then every thousandth.
void countDroppedCastMessage(const char* why);
// Messages dropped since the program started.
uint64_t droppedCastMessages();

#endif
