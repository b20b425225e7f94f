// The loader base of the staff object: mask tables, their seeds and the seeding of rand().
#ifndef NOTARIX_MIDI_MIDI_CORE_H
#define NOTARIX_MIDI_MIDI_CORE_H

#include <string>

#include "midi/midi_data.h"

// Bit numbers plus one of the default voice marks: channel 10 in the first table, 2 in the fifth.
inline constexpr int32_t kDefaultMaskSeeds[3] = {10, 0, 2};

class CKMidiCore : public CKMidiData {
public:
    ~CKMidiCore() override = default;

    // Stores the seeds, marks their channels in tables 1 and 5, seeds rand() with the time and
    // draws one number. Runs once per engine object.
    void Initialize();
    // The same with a fixed seed (for tests).
    void Initialize(unsigned int seed);

    std::string moduleDir;
};

#endif
