// The staff object the engine owns: the score plus the record-track editor that turns live
// playing into notation.
#ifndef NOTARIX_ENGINE_MIDI_EDITOR_H
#define NOTARIX_ENGINE_MIDI_EDITOR_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "layout/midi_staff.h"

class CKScoreNote;
class CKScoreTrack;

// One played note kept by the reference-display edit method.
struct PlayedNoteRecord {
    int32_t time = -1;  // ms of the start, -1 without a tempo map
    int32_t start = 0;
    int32_t length = 0;
    uint8_t key = 0;
    uint8_t velocity = 100;
    CKScoreNote* note = nullptr;  // the record-track note this record scored
};

class CKMidiEditor : public CKMidiStaff {
public:
    CKMidiEditor();
    ~CKMidiEditor() override;

    // Loads the song into the staff: the staff's result (0 on failure); clears the etude mark,
    // the cursors and the played records.
    int LoadSong(const CMidiStream* stream);
    int LoadSong(const MidiEventLists* source);

    // Measure of the first track whose time span, as the first visible track has it, holds the
    // time; -1 when none.
    int MeasureAtTime(int32_t ms) const;
    // Start and end time (ms) of measure i of the first track; -1 when there is none.
    int32_t MeasureStartTime(int i) const;
    int32_t MeasureEndTime(int i) const;

    // Cursors and records.
    void ResetTrackCursors();
    void ClearPlayedRecords();
    // A new empty track appended to the track list; the song record counts it.
    CKScoreTrack* NewRecordTrack(const char* name);

    // Events of a record track: index of the new event, -1 when t is not a track.
    int AddRecordEvent(int t, int tick, int kind, int key, int velocity);
    void MoveRecordEvent(int t, int eventIndex, int tick, int key);

    // A played note into record track t against reference track r (-1 none): the note index
    // (edit method 1: the played-record index), -1 when nothing was added.
    int AddRecordedNote(int start, int t, int r, int length, int key, const CKScoreNote** outReference,
                        bool freeMode);
    // A held note grows or closes; r (-1 none) is the reference note's track.
    void SetRecordedNoteLength(int t, int noteIndex, int start, int key, const CKScoreNote* reference, int length,
                               int r = -1);
    int InsertRecordNote(int start, int t, int length, int key, int result, int r, int tripletStart,
                         int tripletLength, const CKScoreNote* reference = nullptr);
    // Reference notes that went by unplayed: the first start entered, or -1.
    int AddMissedNotes(int t, int r, int clock);
    int QuantizeTick(int tick) const;
    // The nearest note of the key in reference track r that starts within the match tolerance of
    // the tick, or null.
    const CKScoreNote* NearestReferenceNote(int r, int key, int tick) const;
    // Whether a press of the length (within the tolerance) holds the reference note of track r
    // as the song lets one keyboard hold it: as long as a note of its key that starts with it in
    // the played staves, or up to the song's next strike of the key while that note sounds.
    bool HeldAsWritten(int r, const CKScoreNote* reference, int length, int tolerance) const;
    // Ticks the song sounds the reference note's key from its start on the keyboard of track r
    // when its later strikes of the key are left out: to the end of the last note of the key that
    // starts while it sounds.
    int64_t SoundingLength(int r, const CKScoreNote* reference) const;
    // The reference track r and, when both hands play on one keyboard, the other hand's staff.
    std::vector<const CKScoreTrack*> KeyboardTracks(int r) const;
    // The hand-th visible track index, -1 out of range.
    int HandTrackIndex(int hand) const;
    void MatchLastRecordedNote(int t, int r);
    // k = -1: every zero-length note among the last four; else the note k places from the end.
    static void RemoveEmptyNotes(CKScoreTrack* track, int k);
    bool HasTomFill(int measure) const;

    // Edit method 1.
    int AddPlayedRecord(int t, int start, int length, int key);
    int ScorePlayedNote(int t, CKScoreNote* note);
    int NoteLengthScore(const CKScoreNote* note, const PlayedNoteRecord* record) const;
    // Played-record array of a record-track position (0 or 1).
    const std::vector<std::unique_ptr<PlayedNoteRecord>>& PlayedRecords(int position) const;
    // Position of a track among the record tracks; -1 when it is not one.
    int RecordPosition(int t) const;

    // Triplet values of a played start and length with a tolerance in ticks.
    int TripletStart(int start, int tolerance) const;
    int TripletLength(int length, int tolerance) const;
    static bool FitsInSteps(int value, int step, int unit);

    // The length of a user note value: a whole note divided by it (0 when there is none), so
    // that a 16th is a 16th in every meter.
    int UnitOf(int noteValue) const;
    // The tick on the unit's grid counted from the start of its measure (pickups and meter
    // changes keep their bar lines on the grid); the tick itself without a unit.
    int RoundToGrid(int tick, int unit) const;
    // A tick constant stated for 120 ticks per quarter, at this song's division (at least 1).
    int ScaledTicks(int ticksAt120) const;

    bool etudeMark = false;
    int32_t quantizingUnit = 0;
    int32_t durationUnit = 0;
    int32_t timeForMatch = 0;
    int32_t delayForMatch = 0;
    int32_t ticksPerBeat = 120;
    int32_t beatsPerMeasure = 4;
    bool editMethod = false;
    int32_t editMode = 0;

    // Per-track cursors, by track index.
    struct TrackCursors {
        int32_t reference = 0;
        int32_t previousReference = 0;
        int32_t lastMissedClock = 0;
        int32_t missed = 0;
        int32_t lastRecordedEnd = 0;
        // How late the last press that answered a song note was, in ticks (early: below 0).
        std::optional<int32_t> lateness;
    };
    TrackCursors& Cursors(int t);

private:
    // The editor's fresh state after a successful load; passes the load's result on.
    int AfterLoad(int result);

    void ReadTimeSignature(int tick);
    int BeatStart(int tick) const;
    // The beat boundary after the beat that holds the tick.
    int NextBeat(int tick) const;
    bool OnBeat(int tick) const { return BeatStart(tick) == tick; }
    // Ticks a played note may lie from its reference: the match note value, else the fallback.
    int MatchTolerance() const;
    // The reference note of r that a note played at the start matches; a note the cursor passed
    // only while the record track does not hold it yet. -1 none.
    int FindReferenceNote(int r, const CKScoreTrack* record, int start, int key, bool inMarker, bool* consulted);
    const CKScoreNote* FindOverlappingReference(int r, int start, int length, int key, bool inMarker);
    // How far from a press the song note it plays off in rhythm may start: a quarter, or the
    // match tolerance when that is longer.
    int OffRhythmReach() const;
    // For a press of the key that answers no song note in time: the song note of the key nearest
    // its start that nothing answers yet, sounding at the start or within the reach; null none.
    const CKScoreNote* FindOffRhythmReference(int r, const CKScoreTrack* record, int start, int key);
    void MatchByOverlap(CKScoreTrack* track, CKScoreNote* note, int r);
    static void PromoteChordHits(CKScoreTrack* track);
    // Group of the last notes restored to triplet values: its size, or 0.
    int RestoreTripletGroup(CKScoreTrack* track, int r, int* spanStart, int* spanEnd);
    int RestoreTripletPair(CKScoreTrack* track, int r, int* spanStart, int* spanEnd);
    // Neighbour rules for a new note: false when the new note is dropped.
    // Reference track r (-1 none) keeps a gap where a song note was left out.
    bool ApplyNeighbourRules(CKScoreTrack* track, CKScoreNote* note, int r, std::vector<CKScoreNote*>* changed);
    // X lengthened over the gap up to the next start as the rules allow: whether it changed.
    bool FillGapBefore(CKScoreNote* x, int next, bool hit, const CKScoreTrack* reference) const;

    std::map<int32_t, int32_t> insertHints_;
    std::vector<TrackCursors> cursors_;
    std::vector<std::unique_ptr<PlayedNoteRecord>> played_[2];
    int32_t playedCursor_[2] = {0, 0};
};

#endif
