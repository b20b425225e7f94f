// MIDI layer: meter map: time signatures and the numbered measures of the song.
#include "midi/mng_meter.h"

#include <algorithm>

#include "midi/mng_tempo.h"
#include "midi/score_data.h"

// Keeps the time signatures in tick order and derives from them where each measure lies. AddEvent
// accepts signatures in rising tick order, ComputeMeasures then snaps their starts to whole
// measures and numbers them from 0, and ComputeTimes turns the snapped ticks into milliseconds
// through the owner, so its tempo map must be ready by then. The lookups search the entries from
// the back and rely on that order.
int CKMngMeter::AddEvent(int32_t tick, const uint8_t bytes[4]) {
    if (bytes == nullptr || bytes[0] == 0 || bytes[1] >= 31) return -1;
    auto entry = std::make_unique<MeterEntry>();
    // The caps hold a measure to at most 16 beats of at least a 32nd. The exponent check above
    // keeps the shift within 32 bits.
    entry->numerator = std::min<uint8_t>(bytes[0], 16);
    entry->denominator = static_cast<uint8_t>(std::min<uint32_t>(1u << bytes[1], 32));
    entry->clocksPerClick = bytes[2];
    entry->thirtySecondsPerQuarter = bytes[3];
    int64_t q = owner != nullptr ? owner->ticksPerQuarter : 120;
    // With 480 ticks per quarter, 6/8 gives 480 * 6 * 4 / 8 = 1440 ticks per measure and 240 per
    // beat. Both stay at least 1 because later code divides by them.
    entry->ticksPerMeasure =
        std::max(ClampToInt32(q * entry->numerator * 4 / entry->denominator), int32_t{1});
    entry->ticksPerBeat = std::max(entry->ticksPerMeasure / entry->numerator, 1);
    if (entries.empty()) {
        // The first signature governs the song from its start, whatever tick it came with.
        entry->startTick = 0;
        entries.push_back(std::move(entry));
        return 0;
    }
    const MeterEntry& last = *entries.back();
    if (tick > last.startTick) {
        entry->startTick = tick;
    } else if (tick == 0 && last.startTick == 0) {
        entries.pop_back();
        entry->startTick = 0;
    } else {
        return -1;
    }
    entries.push_back(std::move(entry));
    return static_cast<int>(entries.size() - 1);
}

void CKMngMeter::ComputeMeasures() {
    if (entries.empty()) return;
    int64_t total = 0;
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        MeterEntry& e = *entries[i];
        MeterEntry& next = *entries[i + 1];
        int64_t length = int64_t{next.startTick} - e.startTick;
        e.lengthTicks = ClampToInt32(length);
        e.firstMeasure = ClampToInt32(total);
        // Round to the nearest whole measure; a signature pulled before its predecessor counts none.
        int64_t count = std::max<int64_t>((length + e.ticksPerMeasure / 2) / e.ticksPerMeasure, 0);
        e.measureCount = ClampToInt32(count);
        // Moving the next start keeps measures whole: in 4/4 with 1920 ticks per measure, a change
        // at tick 4000 counts (4000 + 960) / 1920 = 2 measures and moves to 3840. The next round
        // measures from the moved start.
        next.startTick = ClampToInt32(e.startTick + count * e.ticksPerMeasure);
        total += count;
    }
    MeterEntry& last = *entries.back();
    int32_t songEnd = owner != nullptr ? owner->songEndTick : 0;
    int64_t length = int64_t{songEnd} - last.startTick;
    last.firstMeasure = ClampToInt32(total);
    last.lengthTicks = ClampToInt32(length);
    // The last signature rounds up, so a partly filled final measure counts, and a song ending at
    // its start still gets one.
    int64_t count = length / last.ticksPerMeasure + (length % last.ticksPerMeasure != 0 ? 1 : 0);
    last.measureCount = ClampToInt32(std::max<int64_t>(count, 1));
    // Going backwards keeps the remaining indices valid while entries are erased.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i]->measureCount == 0) EraseAt(static_cast<int32_t>(i));
}

void CKMngMeter::ComputeTimes() {
    if (owner == nullptr) return;
    for (auto& e : entries) {
        e->startTime = owner->TickToTime(e->startTick);
        int32_t end = owner->TickToTime(ClampToInt32(int64_t{e->startTick} + e->lengthTicks));
        e->durationTime = ClampToInt32(int64_t{end} - e->startTime);
    }
}

const MeterEntry* CKMngMeter::EntryAtTick(int32_t tick) const {
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i]->startTick <= tick) return entries[i].get();
    return nullptr;
}

int32_t CKMngMeter::GetMeasureAt(int32_t tick, int32_t* measureStart, int32_t* ticksPerMeasure,
                                 int32_t* ticksPerBeat, int32_t* denominator) const {
    const MeterEntry* e = EntryAtTick(std::max(tick, 0));
    if (e == nullptr) return -1;
    // In 4/4 with 1920 ticks per measure from tick 0, tick 5000 gives d = 2 and a measure start of
    // 3840.
    int64_t d = (int64_t{std::max(tick, 0)} - e->startTick) / e->ticksPerMeasure;
    if (measureStart != nullptr) *measureStart = ClampToInt32(e->startTick + d * e->ticksPerMeasure);
    if (ticksPerMeasure != nullptr) *ticksPerMeasure = e->ticksPerMeasure;
    if (ticksPerBeat != nullptr) *ticksPerBeat = e->ticksPerBeat;
    if (denominator != nullptr) *denominator = e->denominator;
    return ClampToInt32(e->firstMeasure + d);
}

int CKMngMeter::EraseAt(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return 0;
    entries.erase(entries.begin() + index);
    return 1;
}

int CKMngMeter::ClearEntries() {
    entries.clear();
    return 1;
}
