// MIDI layer: start-up of the staff object's loader base: default channel marks and the seeding of rand().
#include "midi/midi_core.h"

#include <cstdlib>
#include <ctime>

void CKMidiCore::Initialize() { Initialize(static_cast<unsigned int>(std::time(nullptr))); }

void CKMidiCore::Initialize(unsigned int seed) {
    for (int i = 0; i < 3; ++i) maskSeeds[i] = kDefaultMaskSeeds[i];
    for (int i = 0; i < 2 && maskSeeds[i] != 0; ++i)
        if (maskSeeds[i] >= 1 && maskSeeds[i] <= 16)
            for (uint16_t& mask : channelMasks[0]) mask |= static_cast<uint16_t>(1u << (maskSeeds[i] - 1));
    if (maskSeeds[2] >= 1 && maskSeeds[2] <= 16)
        for (uint16_t& mask : channelMasks[4]) mask |= static_cast<uint16_t>(1u << (maskSeeds[2] - 1));
    std::srand(seed);
    static_cast<void>(std::rand());
    randomSeedPending = false;
}
