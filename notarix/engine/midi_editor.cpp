// Engine: the staff object the engine owns, with the record-track editor's tracks, cursors and beat grid.
#include "engine/midi_editor.h"

#include <algorithm>
#include <climits>
#include <set>

#include "engine/record_units.h"
#include "midi/mng_meter.h"
#include "midi/score_data.h"
#include "score/score_event.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Extends the staff with the state needed to write live playing into record tracks. A successful
// load goes through AfterLoad, which resets that state for the new song; record tracks are then
// appended, and events go into them in tick order. Beat and grid questions are answered from the
// meter map, with a fallback when it has no answer. Per-track cursors and insertion hints are
// keyed by track index, so they hold only while the track order stays the same.
constexpr int kSpareCursorSlots = 4;
constexpr int kDefaultTicksPerBeat = 120;
constexpr int kWholeNoteAt120 = 480;
constexpr uint32_t kRecordTrackVoice = 8;
// Only toms decide a fill; snare hits (keys 38 and 40) never count.
constexpr int kTomKeys[] = {0, 41, 43, 45, 47, 48, 50};

}  // namespace

CKMidiEditor::CKMidiEditor() = default;

CKMidiEditor::~CKMidiEditor() {
    cursors_.clear();
    ClearPlayedRecords();
    insertHints_.clear();
}

int CKMidiEditor::LoadSong(const CMidiStream* stream) { return AfterLoad(LoadMidiStream(stream)); }

int CKMidiEditor::LoadSong(const MidiEventLists* source) { return AfterLoad(LoadEventList(source)); }

// Runs after the load because ScaledTicks reads the new song's division and the cursors are sized
// from its track list. A failed load returns early and leaves the editor's own state as it was.
int CKMidiEditor::AfterLoad(int result) {
    if (result == 0) return 0;
    etudeMark = false;
    ticksPerBeat = ScaledTicks(kDefaultTicksPerBeat);
    beatsPerMeasure = 4;
    insertHints_.clear();
    ResetTrackCursors();
    ClearPlayedRecords();
    return result;
}

// Rounds down, but never below 1: 60 gives 240 at 480 ticks per quarter, and 1 at 96 per quarter
// would be 0 and becomes 1. The product is taken in 64 bits so that large values do not overflow.
int CKMidiEditor::ScaledTicks(int ticksAt120) const {
    const int64_t perQuarter =
        scoreData != nullptr && scoreData->ticksPerQuarter > 0 ? scoreData->ticksPerQuarter : 120;
    return static_cast<int>(std::max<int64_t>(1, ticksAt120 * perQuarter / 120));
}

// At 480 ticks per quarter a whole note is 1920 ticks, so note value 16 gives 120.
int CKMidiEditor::UnitOf(int noteValue) const { return noteValue > 0 ? ScaledTicks(kWholeNoteAt120) / noteValue : 0; }

int CKMidiEditor::RoundToGrid(int tick, int unit) const {
    if (unit <= 0) return tick;
    int32_t measureStart = 0, perMeasure = 0, perBeat = 0, denominator = 0;
    // Without a usable measure start the grid is counted from tick 0. The null tests must come
    // first, as the lookup goes through both pointers.
    if (scoreData == nullptr || scoreData->meterMap == nullptr ||
        scoreData->meterMap->GetMeasureAt(tick, &measureStart, &perMeasure, &perBeat, &denominator) < 0 ||
        measureStart > tick)
        measureStart = 0;
    return measureStart + notarix::RoundToUnit(tick - measureStart, unit);
}

// Drops all earlier cursor values and leaves four spare slots, so the first few tracks appended
// later need no resize.
void CKMidiEditor::ResetTrackCursors() { cursors_.assign(tracks.size() + kSpareCursorSlots, TrackCursors{}); }

// A negative index shares slot 0. Growing the vector moves its elements, so a reference from an
// earlier call must not be kept across a call that may resize.
CKMidiEditor::TrackCursors& CKMidiEditor::Cursors(int t) {
    const size_t index = static_cast<size_t>(std::max(t, 0));
    if (index >= cursors_.size()) cursors_.resize(std::max(index + 1, tracks.size() + kSpareCursorSlots));
    return cursors_[index];
}

void CKMidiEditor::ClearPlayedRecords() {
    for (int p = 0; p < 2; ++p) {
        played_[p].clear();
        // The cursor belongs to the list just emptied and has to go back to 0 with it.
        playedCursor_[p] = 0;
    }
}

const std::vector<std::unique_ptr<PlayedNoteRecord>>& CKMidiEditor::PlayedRecords(int position) const {
    return played_[position == 1 ? 1 : 0];
}

// The track list owns the new track; the returned pointer stays good when the list grows, as only
// the owning pointers move.
CKScoreTrack* CKMidiEditor::NewRecordTrack(const char* name) {
    auto track = std::make_unique<CKScoreTrack>(this);
    track->viewSettings = viewSettings;
    track->UpdateEventRange(-1);
    track->SetName(name);
    track->voice = kRecordTrackVoice;
    track->eventTag1 = track->eventTag2 = 0;
    if (scoreData != nullptr) ++scoreData->trackCount;
    tracks.push_back(std::move(track));
    return tracks.back().get();
}

// Searches from where the last event of this track went in, which is short when playing arrives in
// order. A missing or out-of-range hint starts at 0. Either walk ends behind events of an equal
// tick: with 0, 120, 120 and 240 present, a new 120 goes to index 3.
int CKMidiEditor::AddRecordEvent(int t, int tick, int kind, int key, int velocity) {
    CKScoreTrack* track = TrackAt(t);
    if (track == nullptr) return -1;
    CKScoreEvent event;
    event.tick = std::max(tick, 0);
    event.kind = static_cast<uint8_t>(kind);
    event.data1 = static_cast<uint8_t>(key);
    event.data2 = static_cast<uint8_t>(velocity);
    event.tag1 = track->eventTag1;
    event.tag2 = track->eventTag2;
    auto& events = track->events;
    const int size = static_cast<int>(events.size());
    int at = 0;
    if (size > 0) {
        auto hint = insertHints_.find(t);
        at = hint == insertHints_.end() || hint->second < 0 || hint->second >= size ? 0 : hint->second;
        if (events[at]->tick <= event.tick) {
            while (at < size && events[at]->tick <= event.tick) ++at;
        } else {
            while (at > 0 && events[at - 1]->tick > event.tick) --at;
        }
    }
    events.insert(static_cast<size_t>(at), event);
    insertHints_[t] = at;
    return at;
}

// Edits the event in place without moving it in the list. AddRecordEvent's walk relies on tick
// order, so the new tick must stay between those of the neighbours.
void CKMidiEditor::MoveRecordEvent(int t, int eventIndex, int tick, int key) {
    CKScoreTrack* track = TrackAt(t);
    if (track == nullptr || eventIndex < 0 || eventIndex >= static_cast<int>(track->events.size())) return;
    track->events[eventIndex]->tick = tick;
    track->events[eventIndex]->data1 = static_cast<uint8_t>(key);
}

int CKMidiEditor::RecordPosition(int t) const {
    const int n = recordTrackCount;
    const int s = static_cast<int>(tracks.size());
    // Record tracks are the last n of the list, or the last 2n in pairs with the etude mark. With
    // 5 tracks and n = 2, track 3 is position 0 and track 4 position 1; with the mark, 6 tracks
    // and n = 2, tracks 2 and 3 share position 0.
    const int offset = (etudeMark ? 2 * n : n) - s + t;
    if (n <= 0 || offset < 0) return -1;
    const int position = etudeMark ? offset / 2 : offset;
    // Only positions 0 and 1 exist, matching the two played-record lists.
    return position < 2 ? position : -1;
}

int CKMidiEditor::QuantizeTick(int tick) const {
    if (scoreData == nullptr || scoreData->meterMap == nullptr || tracks.empty() || !tracks[0]) return tick;
    int32_t measureStart = 0, perMeasure = 0, perBeat = 0, denominator = 0;
    if (scoreData->meterMap->GetMeasureAt(tick, &measureStart, &perMeasure, &perBeat, &denominator) < 0 || perBeat <= 0)
        return tick;
    // The grid rows are beat units that already scale with the division: the scale is the beat
    // in quarters (2 for half-note beats), not the beat in ticks.
    const int perQuarter = scoreData->ticksPerQuarter > 0 ? scoreData->ticksPerQuarter : 120;
    // At 480 ticks per quarter a half-note beat of 960 gives scale 2; an eighth-note beat of 240
    // divides to 0 and is raised to 1.
    return tracks[0]->SnapTickToGrid(tick, measureStart, perBeat, std::max(1, perBeat / perQuarter));
}

int CKMidiEditor::HandTrackIndex(int hand) const {
    if (hand < 0 || hand >= static_cast<int>(auxList.size())) return -1;
    return auxList[hand];
}

// When the meter cannot be read, the previous beat values stay in force. A measure of 1440 ticks
// with beats of 480 gives 3 beats.
void CKMidiEditor::ReadTimeSignature(int tick) {
    if (scoreData == nullptr || scoreData->meterMap == nullptr) return;
    int32_t measureStart = 0, perMeasure = 0, perBeat = 0, denominator = 0;
    if (scoreData->meterMap->GetMeasureAt(tick, &measureStart, &perMeasure, &perBeat, &denominator) < 0) return;
    if (perBeat <= 0 || perMeasure <= 0) return;
    ticksPerBeat = perBeat;
    beatsPerMeasure = std::max(1, perMeasure / perBeat);
}

namespace {

// Start and length of the beat that holds the tick, by the meter map; plain beats from 0 without one.
void BeatAt(const ScoreData* song, int fallbackBeat, int tick, int64_t* start, int64_t* length) {
    int32_t measureStart = 0, perMeasure = 0, perBeat = 0, denominator = 0;
    if (song == nullptr || song->meterMap == nullptr ||
        song->meterMap->GetMeasureAt(tick, &measureStart, &perMeasure, &perBeat, &denominator) < 0 || perBeat <= 0) {
        // The failed lookup may have left other values behind, so both are set again; the floor of
        // 1 keeps the division below valid.
        measureStart = 0;
        perBeat = std::max(fallbackBeat, 1);
    }
    const int64_t offset = int64_t{tick} - measureStart;
    // Rounds towards the earlier beat for negative offsets too: -1 with beats of 480 gives beat
    // -1. Plain division would give 0 and a start after the tick.
    const int64_t beats = offset >= 0 ? offset / perBeat : -((-offset + perBeat - 1) / perBeat);
    *start = measureStart + beats * perBeat;
    *length = perBeat;
}

}  // namespace

int CKMidiEditor::BeatStart(int tick) const {
    int64_t start = 0, length = 0;
    BeatAt(scoreData.get(), ticksPerBeat, tick, &start, &length);
    return static_cast<int>(start);
}

int CKMidiEditor::NextBeat(int tick) const {
    int64_t start = 0, length = 0;
    BeatAt(scoreData.get(), ticksPerBeat, tick, &start, &length);
    // The sum is made in 64 bits and capped, so a beat near the top of the range does not wrap to
    // a negative tick.
    return static_cast<int>(std::min<int64_t>(start + length, INT32_MAX));
}

bool CKMidiEditor::HasTomFill(int measure) const {
    for (const auto& owned : tracks) {
        const CKScoreTrack* track = owned.get();
        if (track == nullptr || !track->IsDrumKit() || track->parts.empty()) continue;
        // The measure is clamped to each track's own list, so a number past the end tests that
        // track's last measure.
        const CKScorePart* part = track->GetPart(std::clamp(measure, 0, static_cast<int>(track->parts.size()) - 1));
        if (part == nullptr) continue;
        // Holds note indices, not keys: two hits on the same tom count as two, while one note met
        // in several lines or in both voices counts once. The set is new for each track, so hits
        // are not added up across tracks.
        std::set<int> toms;
        for (int v = 0; v < 2; ++v) {
            const int first = std::max(part->firstLine[v], 0);
            const int end = std::min<int>(first + part->lineCount[v], static_cast<int>(track->noteLines[v].size()));
            for (int i = first; i < end; ++i) {
                const CKScoreNoteLine* line = track->noteLines[v][i].get();
                for (int e = 0; e < line->GetNoteCount(); ++e) {
                    const int index = line->GetNoteIndex(e);
                    const CKScoreNote* note = track->GetNote(index);
                    if (note == nullptr) continue;
                    if (std::find(std::begin(kTomKeys), std::end(kTomKeys), note->key) != std::end(kTomKeys))
                        toms.insert(index);
                }
            }
        }
        if (toms.size() > 1) return true;
    }
    return false;
}

int CKMidiEditor::MeasureAtTime(int32_t ms) const {
    if (tracks.empty() || !tracks[0]) return -1;
    const CKScoreTrack* shown = VisibleTrack(0);
    if (shown == nullptr) return -1;
    // The times come from the visible track but the index is meant for the first track, so the
    // search stops at the shorter list.
    const int count = static_cast<int>(std::min(tracks[0]->parts.size(), shown->parts.size()));
    for (int i = 0; i < count; ++i) {
        const CKScorePart* p = shown->parts[i].get();
        // The end is exclusive, so a time on a bar line belongs to the measure that starts there.
        if (p != nullptr && ms >= p->startTime && ms < p->startTime + p->durationTime) return i;
    }
    return -1;
}

int32_t CKMidiEditor::MeasureStartTime(int i) const {
    if (tracks.empty() || !tracks[0] || i < 0 || i >= static_cast<int>(tracks[0]->parts.size())) return -1;
    return tracks[0]->parts[i]->startTime;
}

int32_t CKMidiEditor::MeasureEndTime(int i) const {
    if (tracks.empty() || !tracks[0] || i < 0 || i >= static_cast<int>(tracks[0]->parts.size())) return -1;
    return tracks[0]->parts[i]->startTime + tracks[0]->parts[i]->durationTime;
}
