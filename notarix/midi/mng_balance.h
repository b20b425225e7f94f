// Key map: key signatures (sharps or flats and the minor flag) by tick.
#ifndef NOTARIX_MIDI_MNG_BALANCE_H
#define NOTARIX_MIDI_MNG_BALANCE_H

#include <cstdint>
#include <memory>
#include <vector>

class ScoreData;

struct BalanceEntry {
    int32_t startTick = 0;
    int32_t lengthTicks = 0;
    int16_t keyCount = 0;
    uint8_t minorFlag = 0;
};

class CKMngBalance {
public:
    explicit CKMngBalance(ScoreData* owner) : owner(owner) {}

    // Bytes: sharps (positive) or flats (negative), mode (bit 0 = minor). Returns the index or -1.
    int AddEvent(int32_t tick, const uint8_t bytes[2]);
    void ComputeLengths();
    // Last entry starting at or before the tick (a negative tick counts as 0), or null.
    const BalanceEntry* EntryAtTick(int32_t tick) const;

    ScoreData* owner;
    std::vector<std::unique_ptr<BalanceEntry>> entries;
};

#endif
