// Meter map: time signatures and the numbered measures of the song.
#ifndef NOTARIX_MIDI_MNG_METER_H
#define NOTARIX_MIDI_MNG_METER_H

#include <cstdint>
#include <memory>
#include <vector>

class ScoreData;

struct MeterEntry {
    int32_t startTime = 0;
    int32_t durationTime = 0;
    int32_t startTick = 0;
    int32_t lengthTicks = 0;
    int32_t ticksPerMeasure = 1;
    int32_t ticksPerBeat = 1;
    int32_t firstMeasure = 0;
    int32_t measureCount = 0;
    uint8_t denominator = 4;
    uint8_t numerator = 4;
    uint8_t clocksPerClick = 0;
    uint8_t thirtySecondsPerQuarter = 0;
};

class CKMngMeter {
public:
    explicit CKMngMeter(ScoreData* owner) : owner(owner) {}

    // Bytes: numerator, denominator exponent, clocks per click, 32nds per quarter. Returns the
    // index, or -1 when out of order, for numerator 0 or for an exponent of 31 or more.
    int AddEvent(int32_t tick, const uint8_t bytes[4]);
    void ComputeMeasures();
    void ComputeTimes();
    // Measure number at the tick (a negative tick counts as 0); -1 when the map is empty.
    int32_t GetMeasureAt(int32_t tick, int32_t* measureStart, int32_t* ticksPerMeasure, int32_t* ticksPerBeat,
                         int32_t* denominator) const;
    // Last entry starting at or before the tick, or null.
    const MeterEntry* EntryAtTick(int32_t tick) const;
    int EraseAt(int32_t index);
    int ClearEntries();

    std::vector<std::unique_ptr<MeterEntry>> entries;
    ScoreData* owner;
};

#endif
