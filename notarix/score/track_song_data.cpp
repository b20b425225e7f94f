// Score model: what a track reads of the song data: ticks, chords and lyric texts of its notes.
#include <algorithm>
#include <cstring>

#include "score/staff_model.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/base_track.h"

// Connects a track to the song data held by its staff: velocity marks, measure positions, chords
// and lyric texts. The readers fetch the song through GetScoreData and accept nullptr, falling
// back to a neutral answer such as no mark, -1 or an empty text. Chord lookup first maps the
// played tick to a written one, and the lyric getters share SyllableText, which leaves a
// terminated buffer even when it finds nothing.
ScoreData* CKBaseTrack::GetScoreData() const {
    return staff != nullptr ? staff->scoreData.get() : nullptr;
}

namespace {

constexpr int kSecondVoiceVelocity = 126;
constexpr int kMarkerVelocity = 127;

}  // namespace

CKBaseTrack::VelocityMark CKBaseTrack::MarkOfVelocity(int velocity) const {
    // Velocities 126 and 127 are marks just in songs that have velocityMarks set; elsewhere they
    // are ordinary loudness.
    if (velocity != kSecondVoiceVelocity && velocity != kMarkerVelocity) return VelocityMark::kNone;
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->velocityMarks) return VelocityMark::kNone;
    return velocity == kMarkerVelocity ? VelocityMark::kMarker : VelocityMark::kSecondVoice;
}

bool CKBaseTrack::HasCrossHead(const CKScoreNote* note) const {
    return note != nullptr && MarkOfVelocity(note->velocity) == VelocityMark::kMarker;
}

int CKBaseTrack::TicksPerQuarter() const {
    const ScoreData* song = GetScoreData();
    // A missing or non-positive resolution becomes 120, so callers can divide by the result.
    return song != nullptr && song->ticksPerQuarter > 0 ? song->ticksPerQuarter : 120;
}

void CKBaseTrack::KeepNotesOffRests() {
    // The switch sits in the staff's song data, so it is not confined to this track.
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
    // Counts measures from the start of the meter entry: with startTick 3840, ticksPerMeasure 1440
    // and firstMeasure 2, tick 7000 gives 3160 / 1440 + 2 = 4. This works as an index because
    // parts are taken to follow the song's measure numbers; the clamp keeps ticks outside the song
    // on the first or last measure.
    const int64_t measure =
        (static_cast<int64_t>(tick) - entry->startTick) / entry->ticksPerMeasure + entry->firstMeasure;
    return static_cast<int>(std::clamp<int64_t>(measure, 0, static_cast<int64_t>(parts.size()) - 1));
}

// Index in the song's chord list of the measure's chord that holds the tick, -1 when none.
int CKBaseTrack::FindChordAtTime(int tick) const {
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->chords) return -1;
    tick = MapPlayTick(0, tick);
    const CKScorePart* part = GetPartAtTick(tick, nullptr, true);
    if (part == nullptr) return -1;
    for (int i = part->firstChord; i < part->firstChord + part->chordCount; ++i) {
        const CodeEntry* chord = song->chords->GetAt(i);
        // endTick serves as the first tick of the chord here: 960 with length 480 covers 960 to
        // 1439. The 64-bit sum cannot overflow.
        if (chord != nullptr && chord->endTick <= tick && int64_t{tick} < int64_t{chord->endTick} + chord->length)
            return i;
    }
    return -1;
}

namespace {

// Layer of the lyric as the song file gives it.
constexpr int kLyricLayer = 1;

int SyllableText(const ScoreData* song, int groupId, int index, char* buffer) {
    buffer[0] = '\0';
    if (song == nullptr || !song->lyrics) return 0;
    const LyricSyllable* syllable = song->lyrics->GetSyllable(groupId, index);
    if (syllable == nullptr) return 0;
    song->lyrics->GetChainText(syllable, groupId, kLyricLayer, buffer);
    return static_cast<int>(std::strlen(buffer));
}

}  // namespace

int CKBaseTrack::GetNoteLineLyricText(const CKScoreNoteLine* line, char* buffer) const {
    if (buffer == nullptr) return 0;
    buffer[0] = '\0';
    if (line == nullptr || line->hasLyric == 0) return 0;
    const ScoreData* song = GetScoreData();
    if (IsHymnVoice()) return SyllableText(song, lyricVerse, line->lyric, buffer);
    int length = 0;
    char found[kLyricTextBytes];
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note == nullptr || note->lyricLink == 0) continue;
        const int n = SyllableText(song, lyricVerse, note->lyricIndex, found);
        // An empty text must not wipe one found earlier, which is why each note is read into found
        // first. The last note with a text wins, and the copy takes the terminator along.
        if (n == 0) continue;
        std::memcpy(buffer, found, static_cast<size_t>(n) + 1);
        length = n;
    }
    return length;
}

int CKBaseTrack::GetNoteLyricText(const CKScoreNote* note, char* buffer) const {
    if (buffer == nullptr) return 0;
    buffer[0] = '\0';
    if (note == nullptr || note->lyricLink == 0) return 0;
    return SyllableText(GetScoreData(), lyricVerse, note->lyricIndex, buffer);
}
