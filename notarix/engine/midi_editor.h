// The staff object the engine owns: the score plus what recording and song loading ask of it.
#ifndef NOTARIX_ENGINE_MIDI_EDITOR_H
#define NOTARIX_ENGINE_MIDI_EDITOR_H

#include "layout/midi_staff.h"

class CKScoreNote;
class CKScoreTrack;

class CKMidiEditor : public CKMidiStaff {
public:
    // Loads the song into the staff: the staff's result (0 on failure); clears the etude mark.
    int LoadSong(const CMidiStream* stream);

    // Measure of the first track whose time span, as the first visible track has it, holds the
    // time; -1 when none.
    int MeasureAtTime(int32_t ms) const;
    // Start and end time (ms) of measure i of the first track; -1 when there is none.
    int32_t MeasureStartTime(int i) const;
    int32_t MeasureEndTime(int i) const;

    bool etudeMark = false;

    // Record-track editing the recorder calls (t = track index, r = reference track index).
    int AddRecordEvent(int t, int tick, int kind, int key, int velocity);
    void MoveRecordEvent(int t, int eventIndex, int tick, int key);
    int AddRecordedNote(int start, int t, int r, int length, int key, const CKScoreNote** outReference,
                        bool freeMode);
    void SetRecordedNoteLength(int t, int noteIndex, int start, int key, const CKScoreNote* reference,
                               int length);
    int InsertRecordNote(int start, int t, int length, int key, int result, int r, int tripletStart,
                         int tripletLength);
    int AddMissedNotes(int t, int r, int clock);
    int QuantizeTick(int tick) const;
    int HandTrackIndex(int hand) const;
    void MatchLastRecordedNote(int t, int r);
    static void RemoveEmptyNotes(CKScoreTrack* track, int k);
    CKScoreTrack* NewRecordTrack(const char* name);
    void ResetTrackCursors();
    void ClearPlayedRecords();
    int AddPlayedRecord(int t, int start, int length, int key);
    int ScorePlayedNote(int t, CKScoreNote* note);

    int32_t quantizingUnit = 0;
    int32_t durationUnit = 0;
    int32_t timeForMatch = 0;
    int32_t delayForMatch = 0;
    bool editMethod = false;
    int32_t editMode = 0;
};

#endif
