// MIDI layer: key map: key signatures and the minor flag by tick.
#include "midi/mng_balance.h"

#include <algorithm>

#include "midi/mng_tempo.h"
#include "midi/score_data.h"

// Keeps key signatures in strictly rising tick order. An event at or before the last entry's tick
// is refused with -1, except that a second one at tick 0 replaces the first. ComputeLengths has to
// run after the last AddEvent, because each length reaches to the next entry's start.
int CKMngBalance::AddEvent(int32_t tick, const uint8_t bytes[2]) {
    if (bytes == nullptr) return -1;
    auto entry = std::make_unique<BalanceEntry>();
    entry->startTick = tick;
    entry->keyCount = static_cast<int8_t>(bytes[0]);
    entry->minorFlag = bytes[1] & 1;
    if (!entries.empty()) {
        const BalanceEntry& last = *entries.back();
        if (tick == 0 && last.startTick == 0) entries.pop_back();
        else if (tick <= last.startTick) return -1;
    }
    entries.push_back(std::move(entry));
    return static_cast<int>(entries.size() - 1);
}

void CKMngBalance::ComputeLengths() {
    int32_t songEnd = owner != nullptr ? owner->songEndTick : 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        int64_t next = i + 1 < entries.size() ? entries[i + 1]->startTick : songEnd;
        entries[i]->lengthTicks = ClampToInt32(next - entries[i]->startTick);
    }
}

const BalanceEntry* CKMngBalance::EntryAtTick(int32_t tick) const {
    int32_t t = std::max(tick, 0);
    // Searching from the back finds the latest start: with starts 0 and 1920, tick 1919 gives the
    // first entry.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i]->startTick <= t) return entries[i].get();
    return nullptr;
}
