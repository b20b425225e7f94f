// Tempo map: ticks to milliseconds and back, one linear segment per tempo.
#ifndef NOTARIX_MIDI_MNG_TEMPO_H
#define NOTARIX_MIDI_MNG_TEMPO_H

#include <cstdint>
#include <memory>
#include <vector>

class ScoreData;

class CKMngTempo {
public:
    // Nested: the MIDI file model has a tempo-list record of the same name.
    struct TempoEntry {
        int32_t startTick = 0;
        int32_t lengthTicks = 0;
        int32_t startTime = 0;
        int32_t usPerQuarter = 0;
        double msPerTick = 0.0;
        int32_t bpm = 0;
        int32_t inserted = 0;
    };

    explicit CKMngTempo(ScoreData* owner) : owner(owner) {}

    // Tempo from the data bytes as SetTempoValue reads them; inserted after the last entry at or
    // before the tick. Returns the new index, or -1 for data that give no tempo.
    int AddEvent(int32_t tick, const uint8_t* data, int32_t length);
    int InsertDefaultAtStart(int32_t usPerQuarter);
    void ComputeLengths();
    void ComputeStartTimes();
    const TempoEntry* FindEntry(int32_t tick) const;
    int32_t TimeToTick(int32_t ms) const;
    int ClearEntries();

    std::vector<std::unique_ptr<TempoEntry>> entries;
    ScoreData* owner;

private:
    std::unique_ptr<TempoEntry> MakeEntry(int32_t tick, int32_t usPerQuarter) const;
};

// Double to int32 toward zero, saturating instead of overflowing.
int32_t TruncToInt32(double value);
// int64 to int32, saturating.
int32_t ClampToInt32(int64_t value);

#endif
