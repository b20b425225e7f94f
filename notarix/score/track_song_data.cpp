#include <algorithm>

#include "layout/midi_staff.h"
#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/short_text.h"

ScoreData* CKBaseTrack::GetScoreData() const {
    return staff != nullptr ? staff->scoreData.get() : nullptr;
}

int CKBaseTrack::TicksPerQuarter() const {
    const ScoreData* song = GetScoreData();
    return song != nullptr && song->ticksPerQuarter > 0 ? song->ticksPerQuarter : 120;
}

void CKBaseTrack::KeepNotesOffRests() {
    if (ScoreData* song = GetScoreData()) song->extendOverRests = 0;
}

int CKBaseTrack::PartIndexOfPlayTick(int tick) const {
    if (parts.empty()) return -1;
    const ScoreData* song = GetScoreData();
    const MeterEntry* entry = song != nullptr && song->meterMap ? song->meterMap->EntryAtTick(tick) : nullptr;
    if (entry == nullptr || entry->ticksPerMeasure <= 0) {
        int index = -1;
        GetPartAtTick(tick, &index, true);
        return index;
    }
    const int64_t measure =
        (static_cast<int64_t>(tick) - entry->startTick) / entry->ticksPerMeasure + entry->firstMeasure;
    return static_cast<int>(std::clamp<int64_t>(measure, 0, static_cast<int64_t>(parts.size()) - 1));
}

int CKBaseTrack::FindChordAtTime(int tick) const {
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->chords) return 0;
    tick = MapPlayTick(0, tick);
    const CKScorePart* part = GetPartAtTick(tick, nullptr, true);
    if (part == nullptr) return 0;
    for (int i = part->firstChord; i < part->firstChord + part->chordCount; ++i) {
        const CodeEntry* chord = song->chords->GetAt(i);
        if (chord != nullptr && chord->startTick <= tick && tick < chord->endTick) return i;
    }
    return 0;
}

int CKBaseTrack::GetNoteLineLyricText(const CKScoreNoteLine*, char* buffer) const {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
}

int CKBaseTrack::GetNoteLyricText(const CKScoreNote*, char* buffer) const {
    if (buffer != nullptr) buffer[0] = '\0';
    return 0;
}
