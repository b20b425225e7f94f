// One chord or rest of one voice at one time position.
#ifndef NOTARIX_SCORE_SCORE_NOTE_LINE_H
#define NOTARIX_SCORE_SCORE_NOTE_LINE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "score/note_entry_list.h"

class CKScoreNote;
class ScoreData;

// Note-line bits read by AssignNoteValue.
constexpr uint32_t kNoteLineKindRest = 0x200;
constexpr uint32_t kNoteLineFlagWhole = 0x400;
constexpr uint32_t kNoteLineKindWholeRest = 0x400;

class CKScoreNoteLine {
public:
    static constexpr uint32_t kNotes = 0x2;
    static constexpr uint32_t kRest = 0x200;
    static constexpr uint32_t kMeasureRest = 0x400;

    static constexpr uint32_t kTied = 0x1000;
    static constexpr uint32_t kTieStart = 0x2000;
    static constexpr uint32_t kTieMiddle = 0x4000;
    static constexpr uint32_t kTieEnd = 0x8000;
    static constexpr uint32_t kTupletA = 0x2000000;
    static constexpr uint32_t kTupletB = 0x4000000;
    static constexpr uint32_t kTupletMember = 0x100000;
    // Value codes from this one on (quarter and longer) take no beam.
    static constexpr int kFirstUnbeamedValue = 6;

    virtual ~CKScoreNoteLine() = default;

    int GetNoteCount() const { return static_cast<int>(entries.size()); }
    // Keeps entries ordered by (pitchKey, duration); equal pairs keep arrival order.
    void AddEntry(int32_t noteIndex, int32_t pitchKey, int32_t duration);
    // AddEntry for many entries: append them all, then SortEntries once.
    void AppendEntry(int32_t noteIndex, int32_t pitchKey, int32_t duration);
    void SortEntries();
    int32_t GetNoteIndex(int i) const {
        if (i < 0 || i >= static_cast<int>(entries.size())) return -1;
        return entries[i].noteIndex;
    }
    void RemoveEntry(int i);
    // The line lasts as long as its longest entry (a line without entries keeps its length).
    void FitDurationToEntries();
    void ClearEntries();
    void CopyFrom(const CKScoreNoteLine* other);
    bool SameShape(const CKScoreNoteLine* other) const;
    int GetStemEnd(int direction) const;
    // stemTop and stemBottom: the highest and lowest position of the line's notes.
    void UpdateStemEnds(const std::vector<std::unique_ptr<CKScoreNote>>& notes);
    bool HasTupletFlag() const;
    int GetTupletSide() const;
    // A tuplet member short enough for the tuplet's beam.
    bool UnderTupletBeam() const;
    bool IsRest() const { return (kind & (kRest | kMeasureRest)) != 0; }
    // The stem values the notation build gave the line: a layout changes them, and each layout
    // starts again from them, so that its stems do not depend on the layouts before it.
    void KeepBuiltStem();
    void RestoreBuiltStem();

    int32_t index = 0;
    int32_t tick = 0;
    int32_t duration = 0;
    uint32_t kind = 0;
    uint32_t flags = 0;
    uint16_t tieIndex = 0;
    uint16_t tieCount = 0;
    uint16_t valueCode = 0;
    uint16_t beamGroup = 0;
    uint16_t tupletCount = 0;
    uint16_t stemTop = 0;
    uint16_t stemBottom = 0;
    uint16_t stemDir = 0;
    uint16_t stemDir2 = 0;
    uint16_t textAlign = 1;
    int8_t octaveShift = 0;
    int32_t hasLyric = 0;
    int32_t inMelisma = 0;
    int32_t chordSeconds = 0;
    int32_t beamLevels[4] = {1, 1, 1, 1};  // leftStub, rightStub, secondaryJoin, flatBeam
    int32_t mergeMark = 0;  // merged-repeat state of the line, cleared with its part's merge
    int32_t tupletBracket = -1;
    int32_t melismaFirst = -1;
    int32_t melismaLast = -1;
    float span = 0;
    float savedSpan = 0;
    int32_t visible = 1;
    int32_t links[4] = {0, 0, 0, 0};  // voiceShift, own head, mirror, unused
    int32_t tupletPattern = 0;
    int32_t stemFixed = 0;
    int32_t markFlag = 0;
    int32_t forcedBeam = 0;
    int32_t firstGrace = 0;
    int32_t graceCount = 0;
    int32_t hasGrace = 0;
    int32_t tremolo = 0;
    int32_t tremoloStrokes = 0;
    int32_t trill = 0;
    uint8_t trillAccidental = 0;
    int32_t crossIndex = -1;
    int32_t lyric = 0;
    struct BuiltStem {
        bool kept = false;
        uint16_t top = 0, bottom = 0, dir = 0, dir2 = 0;
        int32_t flatBeam = 1;
    } builtStem;
    const char* markText = nullptr;  // not owned: points into the track's text marks
    NoteEntryList entries;
    // Names this line and no other line made before or after it in the process.
    const uint64_t serial = NextSerial();

private:
    static uint64_t NextSerial();
};

// Sets the line's valueCode from the song's note values and answers it, with the value's length
// in outTicks: 11 for a whole-measure rest or a rest filling its measure, else the largest value
// not longer.
int32_t AssignNoteValue(const ScoreData& song, CKScoreNoteLine* line, int32_t* outTicks);

#endif
