// Time, clock and measure conversions, the lude table and the per-measure records.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/notarix_engine.h"
#include "midi/key_tables.h"
#include "midi/mng_code.h"
#include "midi/mng_lude.h"
#include "midi/mng_meter.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_note.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Answers position questions about the loaded song: the tempo map turns ticks into milliseconds
// and back, the score data turns times into measures, and the lude table holds timed spans such as
// interludes. BuildPartInfos walks the first track's measures and fills partInfos_, whose records
// point into partTempoOffsets_. PartInfos hands out that array, so it is of use only after a
// build, and its pointers last only until the next one.
constexpr int kPreludeCode = 0;
constexpr int kInterludeCode = 90;
constexpr int kPostludeCode = 200;

// The code is the number a caller sends, the type is the byte passed to the lude table: code 90
// goes in as type 20.
struct LudeKind {
    int code;
    uint8_t type;
    const char* text;
};

constexpr LudeKind kLudeKinds[] = {
    {kPreludeCode, 1, "-Prelude-"},
    {kInterludeCode, 20, "-Interlude-"},
    {kPostludeCode, 80, "-Postlude-"},
};

constexpr uint8_t kInterludeType = 20;

// Tom keys of the drum kit that mark a fill measure.
constexpr std::array<int, 6> kTomKeys = {41, 43, 45, 47, 48, 50};

bool IsTomKey(int key) { return std::find(kTomKeys.begin(), kTomKeys.end(), key) != kTomKeys.end(); }

// Pitch class of the shown root and whether the chord is major ("m" but not "maj" makes it minor).
int ChordKey(const CodeEntry& entry, bool* major) {
    const std::string quality = entry.shownQuality;
    // Quality "m7" on root A is parsed as "Am"; "maj7" starts with m as well, so the second test
    // keeps it from being read as minor.
    const bool minor = quality.rfind("m", 0) == 0 && quality.rfind("maj", 0) != 0;
    const std::string name = std::string(entry.shownRoot) + (minor ? "m" : "");
    return ParseKeyName(name.c_str(), major);
}

}  // namespace

int CNotarix::TimeToClock(int timeMs) const {
    if (!IsSongLoaded() || !staff_->scoreData) return -1;
    const CKMngTempo* tempo = staff_->scoreData->tempoMap.get();
    if (tempo == nullptr || tempo->entries.empty()) return -1;
    return tempo->TimeToTick(timeMs);
}

int CNotarix::ClockToTime(int tick) const {
    if (!IsSongLoaded() || !staff_->scoreData) return -1;
    const CKMngTempo* tempo = staff_->scoreData->tempoMap.get();
    if (tempo == nullptr) return -1;
    const CKMngTempo::TempoEntry* e = tempo->FindEntry(tick);
    if (e == nullptr) return -1;
    // Counts on from the tempo entry found for the tick: 120 ticks past an entry that starts at
    // 1000 ms, at 4 ms per tick, gives 1480.
    return TruncToInt32((static_cast<double>(tick) - e->startTick) * e->msPerTick + e->startTime);
}

// Changes only the measure number and keeps the beat and tick within it. The new number is not
// range-checked here, so a step off either end of the song is left to MeasureToTime.
int CNotarix::MoveOnePart(int timeMs, bool next) const {
    if (!IsSongLoaded() || !staff_->scoreData) return -1;
    int32_t measure = 0, beat = 0, tick = 0;
    staff_->scoreData->TimeToMeasure(timeMs, &measure, &beat, &tick);
    measure += next ? 1 : -1;
    return staff_->scoreData->MeasureToTime(measure, beat, tick);
}

int CNotarix::TimeOfPart(int measure) const {
    if (!IsSongLoaded() || !staff_->scoreData) return -1;
    return staff_->scoreData->MeasureToTime(measure, 0, 0);
}

int CNotarix::VisiblePartCount() {
    if (!IsSongLoaded()) return 0;
    ScopedLock lock(&managerLock_);
    int most = 0;
    const int shown = staff_->VisibleTrackCount(false);
    for (int i = 0; i < shown; ++i) {
        const CKScoreTrack* track = staff_->VisibleTrack(i);
        if (track == nullptr) continue;
        // Counting ends at the first track that has a source track; tracks after it are not looked
        // at.
        if (track->sourceTrack != nullptr) break;
        most = std::max(most, static_cast<int>(track->visibleParts.size()));
    }
    return most;
}

int CNotarix::SetLudeInfo(const LudeInfoList* list) {
    if (!IsSongLoaded() || !staff_->scoreData || list == nullptr) return -1;
    // Two null ends are a valid empty list, which just clears the table. A malformed range is
    // refused before Clear, so the old entries survive it.
    if (list->first == nullptr ? list->last != nullptr : list->last < list->first) return -1;
    CKMngLude* ludes = staff_->GetLudeManager();
    ludes->Clear();
    for (const LudeInfo* it = list->first; it != list->last; ++it) {
        // A code outside kLudeKinds keeps only its low byte and gets no text: 7 stays 7, 300
        // becomes 44.
        uint8_t type = static_cast<uint8_t>(it->code);
        const char* text = nullptr;
        for (const LudeKind& kind : kLudeKinds) {
            if (kind.code == it->code) {
                type = kind.type;
                text = kind.text;
            }
        }
        ludes->Add(it->start, it->end, type, text);
    }
    return 0;
}

// The type is matched against the entries' type byte (20 for an interlude), not the caller's code
// 90. The first match wins, and start and end stay untouched when none is found.
bool CNotarix::GetLudeTimePos(int type, int* start, int* end) const {
    if (!IsSongLoaded() || !staff_->scoreData || !staff_->scoreData->ludes) return false;
    for (const auto& e : staff_->scoreData->ludes->entries) {
        if (e->type != type) continue;
        if (start) *start = e->start;
        if (end) *end = e->end;
        return true;
    }
    return false;
}

int CNotarix::GetSkipInterludeTimePos(int timeMs) const {
    if (!IsSongLoaded()) return 0;
    if (!staff_->scoreData || !staff_->scoreData->ludes) return -1;
    for (const auto& e : staff_->scoreData->ludes->entries) {
        // The end is exclusive, and the first span that holds the time decides: inside an
        // interlude of 5000 to 9000 ms, 6000 gives 9000, while 9000 itself is already outside it.
        if (e->start <= timeMs && timeMs < e->end) return e->type == kInterludeType ? e->end : -1;
    }
    return -1;
}

void CNotarix::BuildPartInfos() {
    partInfos_.clear();
    partTempoOffsets_.clear();
    if (!IsSongLoaded() || staff_->tracks.empty() || !staff_->tracks[0]) return;
    const CKScoreTrack& first = *staff_->tracks[0];
    const ScoreData* song = staff_->scoreData.get();
    const int n = static_cast<int>(first.parts.size());
    if (n == 0) return;

    // Measures in which some drum track plays two different tom keys.
    std::vector<bool> tomFill(n, false);
    std::vector<std::set<int>> toms(n);
    for (const auto& track : staff_->tracks) {
        if (!track || (track->flags & CKBaseTrack::kDrumKit) == 0) continue;
        // Cleared for each track, so two drum tracks with one tom each do not add up to a fill.
        for (auto& s : toms) s.clear();
        // The measure index only moves forward, which relies on the track's notes being in tick
        // order.
        int p = 0;
        for (const auto& note : track->notes) {
            if (!IsTomKey(note->key)) continue;
            while (p + 1 < n && first.parts[p + 1]->startTick <= note->tick) ++p;
            const CKScorePart& part = *first.parts[p];
            // Drops notes before the first measure, past the last one or in a gap between two.
            if (note->tick < part.startTick || note->tick >= part.startTick + part.length) continue;
            toms[p].insert(note->key);
            if (toms[p].size() >= 2) tomFill[p] = true;
        }
    }

    const CKMngCode* chords = song != nullptr ? song->chords.get() : nullptr;
    const CKMngTempo* tempo = song != nullptr ? song->tempoMap.get() : nullptr;
    int runningKey = 0;
    bool runningMajor = true;
    size_t chord = 0;
    partInfos_.resize(n);
    // Two lists per measure: slot 2i holds tick offsets, slot 2i+1 the matching time offsets.
    partTempoOffsets_.resize(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CKScorePart& part = *first.parts[i];
        ScorePartInfo& info = partInfos_[i];
        info = ScorePartInfo{};
        info.startTime = part.startTime;
        info.endTime = part.startTime + part.durationTime;
        info.lengthTicks = part.length;
        info.beatsPerMeasure = part.timeSig[1];
        info.beatUnit = part.timeSig[0];

        if (tempo != nullptr && part.tempoCount >= 1) {
            std::vector<int32_t>& ticks = partTempoOffsets_[2 * i];
            std::vector<int32_t>& times = partTempoOffsets_[2 * i + 1];
            for (int k = part.tempoFirst; k < part.tempoFirst + part.tempoCount; ++k) {
                if (k < 0 || k >= static_cast<int>(tempo->entries.size())) break;
                // Offsets count from the measure start, so a tempo that began earlier gives a
                // negative one.
                ticks.push_back(tempo->entries[k]->startTick - part.startTick);
                times.push_back(tempo->entries[k]->startTime - part.startTime);
            }
            info.tempoCount = static_cast<int32_t>(ticks.size());
        }

        // The last measure gets 1 even when it has a tom fill. Other fills draw a random kind from
        // 2 to 33, so two builds of one song can differ.
        if (i == n - 1) info.kind = 1;
        else if (tomFill[i]) info.kind = 2 + std::rand() % 32;

        const int end = part.startTick + part.length;
        const int half = part.startTick + part.length / 2;
        if (chords != nullptr) {
            while (chord < chords->entries.size() && chords->entries[chord]->startTick < part.startTick) ++chord;
        }
        bool first = true;
        bool endFound = false;
        // A measure without chords takes over the key in force at the end of the one before.
        info.startKey = info.endKey = runningKey;
        info.startMajor = info.endMajor = runningMajor ? 1 : 0;
        // The first chord sets both keys; the first one at or after the middle then replaces the
        // end key. With chords at 0, 480, 960 and 1440 in a measure of 1920 ticks, 0 gives the
        // start key and 960 the end key; the other two are ignored.
        for (size_t c = chord; chords != nullptr && c < chords->entries.size(); ++c) {
            const CodeEntry& entry = *chords->entries[c];
            if (entry.startTick >= end) break;
            bool major = true;
            const int key = ChordKey(entry, &major);
            if (first) {
                runningKey = key;
                runningMajor = major;
                info.startKey = info.endKey = key;
                info.startMajor = info.endMajor = major ? 1 : 0;
                first = false;
                // A first chord already in the second half falls through, so it also settles the
                // end key and later chords cannot change it.
                if (entry.startTick < half) continue;
            }
            if (!endFound && entry.startTick >= half) {
                runningKey = key;
                runningMajor = major;
                info.endKey = key;
                info.endMajor = major ? 1 : 0;
                endFound = true;
            }
        }
    }
    // Pointers are taken only now that the lists are complete, since push_back may move a list's
    // storage.
    for (int i = 0; i < n; ++i) {
        if (partInfos_[i].tempoCount == 0) continue;
        partInfos_[i].tempoTickOffsets = partTempoOffsets_[2 * i].data();
        partInfos_[i].tempoTimeOffsets = partTempoOffsets_[2 * i + 1].data();
    }
}

ScorePartInfo* CNotarix::PartInfos(int* count) {
    if (!IsSongLoaded()) return nullptr;
    if (count) *count = static_cast<int>(partInfos_.size());
    // An empty table gives null with a count of 0; without a song the count is not written.
    return partInfos_.empty() ? nullptr : partInfos_.data();
}
