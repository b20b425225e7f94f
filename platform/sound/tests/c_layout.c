/* The records of sonteq.h as a C11 program sees them. */
#include <assert.h>
#include <stddef.h>

#include "sonteq.h"
#include "sonteq_test.h"

/* These checks run at compile time, so a changed field order or size stops the build. samplingRate
   at 36 fills the last four of the 40 bytes. */
static_assert(sizeof(SoundEngineConfig) == 40, "config");
static_assert(offsetof(SoundEngineConfig, frameLength) == 0, "frame length");
static_assert(offsetof(SoundEngineConfig, preBufferCount) == 4, "pre-buffers");
static_assert(offsetof(SoundEngineConfig, channelEffect) == 16, "channel effect");
static_assert(offsetof(SoundEngineConfig, samplingRate) == 36, "sampling rate");
static_assert(sizeof(SoundLibInstrument) == 3256, "instrument record");
static_assert(offsetof(SoundLibInstrument, bank) == 0, "bank");
static_assert(offsetof(SoundLibInstrument, program) == 4, "program");
static_assert(offsetof(SoundLibInstrument, drumKit) == 8, "drum flag");
static_assert(offsetof(SoundLibInstrument, name) == 12, "name");
static_assert(sizeof(char16_t) == 2, "UTF-16 units");
static_assert(offsetof(MidiFileInfo, ports) == 4, "ports");
/* The ports field starts at 4, so 768 bytes lie between its start and the count. */
static_assert(offsetof(MidiFileInfo, portCount) == 772, "port count");
static_assert(sizeof(MetronomeInfo) == 16, "metronome record");
static_assert(offsetof(MetronomeInfo, on) == 0, "on");
/* Note and velocity are neighbouring single bytes, which lets startMs follow at 8 without a gap. */
static_assert(offsetof(MetronomeInfo, note) == 6, "note");
static_assert(offsetof(MetronomeInfo, velocity) == 7, "velocity");
static_assert(offsetof(MetronomeInfo, startMs) == 8, "start");
static_assert(offsetof(MetronomeInfo, endMs) == 12, "end");

int main(void) {
    /* Harmless before the engine starts. */
    int count = -1;
    uint8_t note[3] = {0x90, 60, 100};
    SQ_MidiOutShortMsg(note, SQ_KEYBOARD_PORT);
    SQ_Play();
    SQ_Terminate();
    /* count starts at -1, so reading 0 proves the call wrote it. SQ_GetMidInfo must return a
       record even before the start, as it is dereferenced here. */
    return SQ_GetSoundLibInfo(&count) == NULL && count == 0 && SQ_GetMidInfo()->portCount == 0 ? 0 : 1;
}
