// MIDI layer: owner of one song's data record, running the import passes that fill it.
#include "midi/midi_data.h"

CKMidiData::CKMidiData() = default;

CKMidiData::~CKMidiData() = default;

std::unique_ptr<ScoreData> CKMidiData::NewScoreData() const {
    auto song = std::make_unique<ScoreData>();
    song->channelMasks = {channelMasks[0], channelMasks[1], channelMasks[4], channelMasks[5]};
    song->loadFlags = loadFlags;
    song->buildMode = 0;
    song->format = 1;
    song->trackCount = 0;
    song->ticksPerQuarter = 120;
    return song;
}

bool IsTicksPerQuarterDivision(uint32_t division) { return division >= 1 && division <= 0x7FFF; }
