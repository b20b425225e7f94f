/* In-process virtual MIDI input devices, listed before the sequencer's: for tests and scripted
   checks on machines without a MIDI device. */
#ifndef PLATFORM_MIDIIN_MIDIIN_VIRTUAL_H
#define PLATFORM_MIDIIN_MIDIIN_VIRTUAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Adds a device named name (UTF-8); 0, or -1 when the name is empty or taken. */
int midiInVirtualCreate(const char* name);
/* Queues a short message for every open handle of the device; the number of handles, -1 when
   there is no such device. */
int midiInVirtualSend(const char* name, uint8_t status, uint8_t data1, uint8_t data2);
/* Removes the device; its open handles get MIM_CLOSE. 0, or -1 when there is no such device. */
int midiInVirtualUnplug(const char* name);
/* Removes every virtual device. */
void midiInVirtualReset(void);
/* Returns when every message queued so far has been delivered or dropped. */
void midiInVirtualWaitIdle(void);

#ifdef __cplusplus
}
#endif

#endif
