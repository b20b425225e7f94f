/* MIDI input in the multimedia style: devices by number, a callback per open device. Devices are
   the readable ports of other ALSA sequencer clients ("client name:port name") and the in-process
   virtual devices of midiin_virtual.h. */
#ifndef PLATFORM_MIDIIN_MIDIIN_H
#define PLATFORM_MIDIIN_MIDIIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MidiInDevice* HMIDIIN;

/* Called on the device's reader thread: MIM_OPEN, MIM_CLOSE (the device went away, or
   midiInClose), MIM_DATA with param1 = status | data1 << 8 | data2 << 16 and param2 = ms since
   midiInStart. */
typedef void (*MidiInProc)(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                           uintptr_t param2);

enum { MIM_OPEN = 0x3C1, MIM_CLOSE = 0x3C2, MIM_DATA = 0x3C3, MIM_LONGDATA = 0x3C4, MIM_ERROR = 0x3C5 };

enum {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_NOTENABLED = 3,
    MMSYSERR_ALLOCATED = 4,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7,
    MMSYSERR_INVALFLAG = 10,
    MMSYSERR_INVALPARAM = 11
};

#define CALLBACK_FUNCTION 0x00030000u
/* Names are cut to MIDIIN_NAME_UNITS - 1 UTF-16 units at a character boundary. */
#define MIDIIN_NAME_UNITS 64

typedef struct MIDIINCAPS {
    uint16_t wMid;
    uint16_t wPid;
    uint32_t vDriverVersion;
    char16_t szPname[MIDIIN_NAME_UNITS];
    uint32_t dwSupport;
} MIDIINCAPS;

/* Scans the devices; the numbers of the other calls refer to the latest scan. */
uint32_t midiInGetNumDevs(void);
uint32_t midiInGetDevCaps(uint32_t deviceId, MIDIINCAPS* caps, uint32_t capsSize);
uint32_t midiInOpen(HMIDIIN* handle, uint32_t deviceId, MidiInProc callback, uintptr_t instance, uint32_t flags);
uint32_t midiInStart(HMIDIIN handle);
uint32_t midiInStop(HMIDIIN handle);
uint32_t midiInReset(HMIDIIN handle);
/* Ends the reader thread (after any callback that runs) and frees the handle. */
uint32_t midiInClose(HMIDIIN handle);
uint32_t midiInGetErrorText(uint32_t error, char* text, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
