// The track class the engine creates: a base track with event tags, event range and name.
#ifndef NOTARIX_SCORE_SCORE_TRACK_H
#define NOTARIX_SCORE_SCORE_TRACK_H

#include <optional>
#include <string>

#include "score/base_track.h"

class CKScoreNote;
class CKScoreNoteLine;
class CKScorePart;
class CKGraceNote;
class NoteItemList;
struct DrawnChord;
struct StaffLayout;

class CKScoreTrack : public CKBaseTrack {
public:
    explicit CKScoreTrack(CKStaffModel* owner);
    ~CKScoreTrack() override = default;

    void UpdateEventRange(int endTick);
    // The range UpdateEventRange(-1) gives a track holding these events.
    void SetEventRangeOf(const ScoreEventList& list);
    void SetName(const char* text);
    int SetSystemScales();
    // Nearest non-rest, non-continued line before (after) index lineIndex whose note carries a
    // mark with flagsA & maskA or flagsB & maskB; null when none. Forward, a mark that the file
    // put more than 10 ticks before the found line closes on the line before it instead.
    const CKScoreNoteLine* FindPrevNoteLine(int lineIndex, int voice, uint32_t maskA, uint32_t maskB,
                                            const CKScorePart** outPart = nullptr,
                                            int* outInsertIndex = nullptr) const;
    const CKScoreNoteLine* FindNextNoteLine(int lineIndex, int voice, uint32_t maskA, uint32_t maskB,
                                            const CKScorePart** outPart = nullptr,
                                            int* outInsertIndex = nullptr) const;

    // System and measure drawing.
    void DrawSystem(NoteItemList* list, const StaffLayout* layout, int system, int firstPart,
                    int partCount, bool overlayOnly) const;
    void DrawPrintSystem(NoteItemList* list, const StaffLayout* layout, int system, int firstPart,
                         int partCount) const;
    void DrawRhythmBrackets(NoteItemList* list, const StaffLayout* layout, int system, int firstPart,
                            int partCount) const;
    void DrawMeasure(NoteItemList* list, const StaffLayout* layout, int system, int firstPart, int i,
                     bool overlayOnly) const;
    // One screen measure drawn again whole, into a list its own records were taken out of.
    void RedrawMeasure(NoteItemList* list, const StaffLayout* layout, int system, int measure) const;
    void DrawPrintMeasure(NoteItemList* list, const StaffLayout* layout, int system, int firstPart,
                          int i) const;
    void DrawKeySignature(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure, int x,
                          int y, int key, bool cancel) const;
    void DrawTimeSignature(NoteItemList* list, const StaffLayout* layout, int x, int y, int upper,
                           int lower) const;
    void DrawClefChange(NoteItemList* list, const StaffLayout* layout) const;
    void DrawMeasureNumber(NoteItemList* list, const StaffLayout* layout, int x, int y, int measureIndex,
                           int explicitNumber) const;
    void DrawTempoMark(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure) const;
    void DrawCarriedLyricExtenders(NoteItemList* list, const StaffLayout* layout,
                                   const CKScorePart* measure) const;

    // Measure contents.
    void DrawPartContents(NoteItemList* list, const StaffLayout* layout, int visibleIndex, bool overlay) const;
    void DrawNoteLine(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                      const CKScorePart* source, const CKScoreNoteLine* line, int voice, bool overlay) const;
    int DrawBeamedRun(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                      const CKScorePart* source, int lineIndex, int voice, bool overlay) const;
    int DrawTupletRun(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                      const CKScorePart* source, int lineIndex, int voice, bool overlay) const;
    int GetStemEndPosition(const CKScoreNoteLine* line, bool spelled, int direction) const;
    void GetSpelledPitchRange(const CKScoreNoteLine* line, int* low, int* high) const;
    static bool IsSpelledPositionLine(const CKScoreNoteLine* line);

    // Heads, accidentals, dots and ledger lines.
    void DrawNote(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                  const CKScorePart* source, const CKScoreNoteLine* line, const CKScoreNote* note, int entry,
                  int voice, int stemEndY, bool normalSide, bool partner, bool noLyric, bool overlay) const;
    void DrawLedgerLines(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                         const CKScorePart* source, const CKScoreNoteLine* line, const CKScoreNote* note,
                         bool normalSide, bool spelled) const;
    void DrawHiddenNoteHead(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                            const CKScorePart* source, const CKScoreNoteLine* line, const CKScoreNote* note,
                            bool normalSide) const;

    // Stems and rests. DrawStem returns the lower end y, 0 when nothing was drawn.
    int DrawStem(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                 const CKScorePart* source, const CKScoreNoteLine* line, int direction, int headPosition,
                 int endPosition, bool beamed, float a, float b) const;
    int DrawTupletStem(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                       const CKScorePart* source, const CKScoreNoteLine* line, int direction, int headPosition,
                       int endPosition, bool beamed, float a, float b) const;
    void DrawRest(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                  const CKScorePart* source, const CKScoreNoteLine* line, int voice) const;
    void DrawMultiRest(NoteItemList* list, const StaffLayout* layout) const;

    // Beams and tuplets.
    void DrawBeams(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                   const CKScorePart* source, int firstLine, int count, int voice) const;
    void DrawBeamedNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                         const CKScorePart* source, int firstLine, int count, int voice, bool overlay) const;
    void DrawTupletBracket(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                           const CKScorePart* source, int firstLine, int count, int voice) const;
    void DrawTupletNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                         const CKScorePart* source, int firstLine, int count, int voice, bool overlay) const;
    void DrawTupletFlagBeams(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                             const CKScorePart* source, int firstLine, int count, int voice) const;
    void UnifyStemEnds(CKScorePart* source, int firstLine, int count);
    int GetTupletMiddleY(const StaffLayout* layout, const CKScorePart* drawn, const CKScorePart* source,
                         int firstLine, int count, int voice) const;
    void DrawTabChordConnector(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                               const CKScoreNoteLine* line) const;

    // Ties and slurs.
    void DrawTies(NoteItemList* list, const StaffLayout* layout, int voice, int fromPart, int fromLine,
                  int toPart, int toLine) const;
    void DrawSlur(NoteItemList* list, const StaffLayout* layout, int voice, int startLine, int endLine,
                  uint32_t colour, bool endsLater, bool secondHalf) const;

    // Marks.
    void DrawNoteMarks(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                       const CKScoreNoteLine* line, const CKScoreNote* note, int voice, int stemEndY,
                       bool normalSide) const;
    int FindFlaggedEntry(int fromTick, int toTick, uint32_t mask1, uint32_t mask2, bool backward,
                         int group) const;
    void DrawDrumHeadMark(NoteItemList* list, const StaffLayout* layout, const CKScorePart* source,
                          const CKScoreNoteLine* line, const CKScoreNote* note, int voice, int x,
                          int stemEndY) const;

    // Grace notes.
    void DrawGraceNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                        const CKScoreNote* note, const CKScoreNoteLine* line) const;
    void DrawGraceHead(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                       const CKGraceNote* grace, int x) const;
    void DrawGraceLedgerLines(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                              const CKGraceNote* grace, int x) const;
    // referenceY: page y of the group's reference position, where the stems end.
    void DrawGraceStem(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                       const CKGraceNote* grace, int direction, int referenceY, int x, bool flagged) const;
    void DrawGraceBeams(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure, int first,
                        int count, int x) const;

    // Note names, numbered notation and lyrics.
    void DrawNoteNames(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                       const CKScorePart* source, int voice, int firstLine, int lastLine, int pass) const;
    void DrawNumberedNotes(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                           const CKScorePart* source, int voice, int firstLine, int lastLine, int pass) const;
    void DrawNoteLyric(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                       const CKScoreNote* note, int voice, int row) const;
    void DrawLyricExtender(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                           const CKScorePart* source, const CKScoreNoteLine* line) const;
    void DrawLineTextMark(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                          const CKScorePart* source, const CKScoreNoteLine* line) const;

    // Chord symbols, bar marks, octave lines, fret numbers and the song header.
    DrawnChord DrawChordSymbol(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                               int entry) const;
    void DrawBarMarks(NoteItemList* list, const StaffLayout* layout, int measureIndex) const;
    void DrawOctaveLines(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                         int y) const;
    void DrawFretNumber(NoteItemList* list, const StaffLayout* layout, const CKScorePart* measure,
                        const CKScoreNoteLine* line, const CKScoreNote* note, int x) const;
    void DrawSongHeader(NoteItemList* list, const StaffLayout* layout) const;

    // Staff lines of the track: 6 on guitar tab, 4 on ukulele tab, else 5.
    int StaffLineCount() const;
    // Top staff line y of the track in a system (page position, before the view origin).
    int SystemStaffTop(const StaffLayout* layout, int system) const;

    int32_t eventTag1 = -1;
    int32_t eventTag2 = -1;
    int32_t eventRange[4] = {0, 0, 0, 0};  // 0, end tick, first event tick, last event tick
    std::optional<std::string> name;
};

// Curves: the only writers of kind-4 records.
struct ItemPoint;
// n one-unit curves (2 on screen, 8 in print) with both control points moved by 0..n-1 units
// towards the bulge: down when downward, else up. Points are record positions.
void DrawThickCurve(NoteItemList* list, const CKStaffModel* staff, const ItemPoint points[4],
                    bool downward, uint32_t colour);
// DrawThickCurve bulging the way P1 lies from P0; nothing without a loaded song.
void DrawThickCurveAuto(NoteItemList* list, const CKStaffModel* staff, const ItemPoint points[4],
                        uint32_t colour);

#endif
