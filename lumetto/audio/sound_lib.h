// The sound library's instrument list as the engine reports it, and the lookups built from it:
// names by instrument index, program codes, the instruments of each General MIDI program and
// the drum kits. Process-wide; rebuilt at each engine start. GUI thread only.
#ifndef LUMETTO_AUDIO_SOUND_LIB_H
#define LUMETTO_AUDIO_SOUND_LIB_H

#include <QString>
#include <QStringList>

#include <vector>

#include "sonteq.h"

constexpr int kGeneralMidiPrograms = 128;
constexpr int kInstrumentFamilies = 17;
constexpr int kDrumFamily = 16;

// "Acoustic Grand Piano" .. "Gunshot", then an empty text.
extern const char* const GeneralMidiProgramNames[kGeneralMidiPrograms + 1];
extern const char* const GeneralMidiFamilyNames[kInstrumentFamilies];

// bank << 16 | program << 8 | drum flag, unmasked, as the engine reports a channel's program.
int programCode(const SoundLibInstrument& record);

// Reads SQ_GetSoundLibInfo; an empty list keeps what was built before.
void buildSoundLibTree();
// The same from a given array (count records).
void buildSoundLibTreeFrom(const SoundLibInstrument* records, int count);
void clearSoundLibTree();

int soundLibInstrumentCount();
// Record `index`, or null outside the list.
const SoundLibInstrument* soundLibInstrument(int index);
// "Index error" below 0, "Don't be loaded" without records or past the end, else the name.
QString soundLibProgramName(int index);
// The name of the instrument with that code, "Piano 1." when unknown or unnamed.
QString programNameForCode(int code);
// Instrument indexes of melodic instruments with General MIDI program 0..127, in array order.
const std::vector<int>& gmProgramInstruments(int program);
const std::vector<int>& drumKitInstruments();

#endif
