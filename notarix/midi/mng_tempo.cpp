// MIDI layer: tempo map: ticks to milliseconds and back, one linear segment per tempo.
#include "midi/mng_tempo.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "midi/score_data.h"
#include "midi/tempo_value.h"

// Maps ticks to milliseconds and back through a list of tempo segments, each linear with its own
// milliseconds per tick. AddEvent keeps the list in tick order; once it is complete and the song
// end is known, ComputeLengths and ComputeStartTimes fill in what the lookups need. FindEntry
// picks a segment by tick and TimeToTick by start time, so the latter is right only after
// ComputeStartTimes. Results that leave the int32 range saturate.
int32_t TruncToInt32(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Divides by usPerQuarter, so it must not be 0. For 500000 the bpm is (250000 + 60000000) / 500000
// = 120, rounded to nearest; msPerTick keeps the exact ratio, about 1.0417 at 480 ticks per
// quarter.
std::unique_ptr<CKMngTempo::TempoEntry> CKMngTempo::MakeEntry(int32_t tick, int32_t usPerQuarter) const {
    auto entry = std::make_unique<TempoEntry>();
    entry->startTick = tick;
    entry->usPerQuarter = usPerQuarter;
    entry->bpm = static_cast<int32_t>((usPerQuarter / 2 + int64_t{60000000}) / usPerQuarter);
    int32_t q = owner != nullptr ? owner->ticksPerQuarter : 120;
    entry->msPerTick = usPerQuarter / (std::max(q, 1) * 1000.0);
    return entry;
}

int CKMngTempo::AddEvent(int32_t tick, const uint8_t* data, int32_t length) {
    const std::optional<uint32_t> value = SetTempoValue(data, length > 0 ? static_cast<size_t>(length) : 0);
    if (!value) return -1;
    // A restated opening tempo replaces only what sits at tick 0.
    if (tick == 0 && entries.size() >= 2)
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const std::unique_ptr<TempoEntry>& e) { return e->startTick == 0; }),
                      entries.end());
    // An entry with the same tick goes after those already there, and FindEntry then picks the
    // later one.
    size_t at = entries.size();
    while (at > 0 && entries[at - 1]->startTick > tick) --at;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), MakeEntry(tick, static_cast<int32_t>(*value)));
    return static_cast<int>(at);
}

// Goes in front without looking at ticks, so the order holds only if no entry starts before 0. The
// lower bound of 1 protects the division in MakeEntry.
int CKMngTempo::InsertDefaultAtStart(int32_t usPerQuarter) {
    auto entry = MakeEntry(0, std::max(usPerQuarter, 1));
    entry->inserted = 1;
    entries.insert(entries.begin(), std::move(entry));
    return 0;
}

void CKMngTempo::ComputeLengths() {
    int32_t songEnd = owner != nullptr ? owner->songEndTick : 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        int64_t next = i + 1 < entries.size() ? entries[i + 1]->startTick : songEnd;
        entries[i]->lengthTicks = ClampToInt32(next - entries[i]->startTick);
    }
}

// Each start builds on the one before, already truncated, so the loop must run front to back. At
// 1.0417 ms per tick, a change at tick 100 starts at 104 ms.
void CKMngTempo::ComputeStartTimes() {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == 0) {
            entries[i]->startTime = 0;
            continue;
        }
        const TempoEntry& prev = *entries[i - 1];
        double ticks = static_cast<double>(int64_t{entries[i]->startTick} - prev.startTick);
        entries[i]->startTime = TruncToInt32(ticks * prev.msPerTick + prev.startTime);
    }
}

const CKMngTempo::TempoEntry* CKMngTempo::FindEntry(int32_t tick) const {
    if (entries.empty()) return nullptr;
    int32_t t = std::max(tick, 0);
    // Entries are kept in tick order: the last one starting at or before t holds it.
    auto after = std::upper_bound(entries.begin(), entries.end(), t,
                                  [](int32_t v, const std::unique_ptr<TempoEntry>& e) { return v < e->startTick; });
    if (after == entries.begin()) return nullptr;
    // An earlier segment is bounded by its successor; only the last one needs the song end as its
    // limit, and ticks beyond it give null.
    if (after != entries.end()) return std::prev(after)->get();
    const TempoEntry* last = entries.back().get();
    int32_t songEnd = owner != nullptr ? owner->songEndTick : 0;
    if (last->startTick <= t && t <= songEnd) return last;
    return nullptr;
}

// A negative time counts as 0. Unlike FindEntry it has no song-end limit: later times run on at
// the last tempo. -1 means no entry starts by that time, as with an empty map.
int32_t CKMngTempo::TimeToTick(int32_t ms) const {
    int32_t m = std::max(ms, 0);
    for (size_t i = entries.size(); i-- > 0;) {
        const TempoEntry& e = *entries[i];
        if (e.startTime > m) continue;
        if (e.msPerTick <= 0.0) return e.startTick;
        // The quotient of a whole tick can land just below it (1000 ms / (500000 / 480000)
        // gives 959.999...); a small allowance keeps whole ticks whole.
        constexpr double kWholeTickAllowance = 1e-6;
        return TruncToInt32((static_cast<double>(m) - e.startTime) / e.msPerTick + kWholeTickAllowance + e.startTick);
    }
    return -1;
}

int CKMngTempo::ClearEntries() {
    entries.clear();
    return 1;
}
