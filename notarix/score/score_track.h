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
    void SetName(const char* text);
    int SetSystemScales();
    // Nearest non-rest, non-continued line before (after) index lineIndex whose note carries a
    // mark with flagsA & maskA or flagsB & maskB; null when none. Forward, a mark that the file
    // put more than 10 ticks before the found line closes on the line before it instead.
    CKScoreNoteLine* FindPrevNoteLine(int lineIndex, int voice, uint32_t maskA, uint32_t maskB,
                                      CKScorePart** outPart = nullptr,
                                      int* outInsertIndex = nullptr) const;
    CKScoreNoteLine* FindNextNoteLine(int lineIndex, int voice, uint32_t maskA, uint32_t maskB,
                                      CKScorePart** outPart = nullptr,
                                      int* outInsertIndex = nullptr) const;

    // System and measure drawing.
    void DrawSystem(NoteItemList* list, StaffLayout* layout, int system, int firstPart,
                    int partCount, bool overlayOnly);
    void DrawPrintSystem(NoteItemList* list, StaffLayout* layout, int system, int firstPart,
                         int partCount);
    void DrawRhythmBrackets(NoteItemList* list, StaffLayout* layout, int system, int firstPart,
                            int partCount);
    void DrawMeasure(NoteItemList* list, StaffLayout* layout, int system, int firstPart, int i,
                     bool overlayOnly);
    void DrawPrintMeasure(NoteItemList* list, StaffLayout* layout, int system, int firstPart, int i);
    void DrawKeySignature(NoteItemList* list, StaffLayout* layout, CKScorePart* measure, int x,
                          int y, int key, bool cancel);
    void DrawTimeSignature(NoteItemList* list, StaffLayout* layout, int x, int y, int upper,
                           int lower);
    void DrawClefChange(NoteItemList* list, StaffLayout* layout);
    void DrawMeasureNumber(NoteItemList* list, StaffLayout* layout, int x, int y, int measureIndex,
                           int explicitNumber);
    void DrawTempoMark(NoteItemList* list, StaffLayout* layout, CKScorePart* measure);
    void DrawCarriedLyricExtenders(NoteItemList* list, StaffLayout* layout, CKScorePart* measure);

    // Measure contents.
    void DrawPartContents(NoteItemList* list, StaffLayout* layout, int visibleIndex, bool overlay);
    void DrawNoteLine(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                      CKScorePart* source, CKScoreNoteLine* line, int voice, bool overlay);
    int DrawBeamedRun(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                      CKScorePart* source, int lineIndex, int voice, bool overlay);
    int DrawTupletRun(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                      CKScorePart* source, int lineIndex, int voice, bool overlay);
    int GetStemEndPosition(const CKScoreNoteLine* line, bool spelled, int direction) const;
    void GetSpelledPitchRange(const CKScoreNoteLine* line, int* low, int* high) const;
    static bool IsSpelledPositionLine(const CKScoreNoteLine* line);

    // Heads, accidentals, dots and ledger lines.
    void DrawNote(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn, CKScorePart* source,
                  CKScoreNoteLine* line, CKScoreNote* note, int entry, int voice, int stemEndY,
                  bool normalSide, bool partner, bool noLyric, bool overlay);
    void DrawLedgerLines(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                         CKScorePart* source, CKScoreNoteLine* line, CKScoreNote* note,
                         bool normalSide, bool spelled);
    void DrawHiddenNoteHead(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                            CKScorePart* source, CKScoreNoteLine* line, CKScoreNote* note,
                            bool normalSide);

    // Stems and rests. DrawStem returns the lower end y, 0 when nothing was drawn.
    int DrawStem(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn, CKScorePart* source,
                 CKScoreNoteLine* line, int direction, int headPosition, int endPosition,
                 bool beamed, float a, float b);
    int DrawTupletStem(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                       CKScorePart* source, CKScoreNoteLine* line, int direction, int headPosition,
                       int endPosition, bool beamed, float a, float b);
    void DrawRest(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn, CKScorePart* source,
                  CKScoreNoteLine* line, int voice);
    void DrawMultiRest(NoteItemList* list, StaffLayout* layout);

    // Beams and tuplets.
    void DrawBeams(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                   CKScorePart* source, int firstLine, int count, int voice);
    void DrawBeamedNotes(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                         CKScorePart* source, int firstLine, int count, int voice, bool overlay);
    void DrawTupletBracket(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                           CKScorePart* source, int firstLine, int count, int voice);
    void DrawTupletNotes(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                         CKScorePart* source, int firstLine, int count, int voice, bool overlay);
    void DrawTupletFlagBeams(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                             CKScorePart* source, int firstLine, int count, int voice);
    void UnifyStemEnds(CKScorePart* source, int firstLine, int count);
    int GetTupletMiddleY(const StaffLayout* layout, CKScorePart* drawn, CKScorePart* source,
                         int firstLine, int count, int voice) const;
    void DrawTabChordConnector(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                               CKScoreNoteLine* line);

    // Ties and slurs.
    void DrawTies(NoteItemList* list, StaffLayout* layout, int voice, int fromPart, int fromLine,
                  int toPart, int toLine);
    void DrawSlur(NoteItemList* list, StaffLayout* layout, int voice, int startLine, int endLine,
                  uint32_t colour, bool endsLater, bool secondHalf);

    // Marks.
    void DrawNoteMarks(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                       CKScoreNoteLine* line, CKScoreNote* note, int voice, int stemEndY,
                       bool normalSide);
    int FindFlaggedEntry(int fromTick, int toTick, uint32_t mask1, uint32_t mask2, bool backward,
                         int group) const;
    void DrawDrumHeadMark(NoteItemList* list, StaffLayout* layout, CKScorePart* source,
                          CKScoreNoteLine* line, CKScoreNote* note, int voice, int x, int stemEndY);

    // Grace notes.
    void DrawGraceNotes(NoteItemList* list, StaffLayout* layout, CKScorePart* measure,
                        CKScoreNote* note, CKScoreNoteLine* line);
    void DrawGraceHead(NoteItemList* list, StaffLayout* layout, CKScorePart* measure,
                       CKGraceNote* grace, int x);
    void DrawGraceLedgerLines(NoteItemList* list, StaffLayout* layout, CKScorePart* measure,
                              const CKGraceNote* grace, int x);
    // referenceY: page y of the group's reference position, where the stems end.
    void DrawGraceStem(NoteItemList* list, StaffLayout* layout, CKScorePart* measure,
                       CKGraceNote* grace, int direction, int referenceY, int x, bool flagged);
    void DrawGraceBeams(NoteItemList* list, StaffLayout* layout, CKScorePart* measure, int first,
                        int count, int x);

    // Note names, numbered notation and lyrics.
    void DrawNoteNames(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                       CKScorePart* source, int voice, int firstLine, int lastLine, int pass);
    void DrawNumberedNotes(NoteItemList* list, StaffLayout* layout, CKScorePart* drawn,
                           CKScorePart* source, int voice, int firstLine, int lastLine, int pass);
    void DrawNoteLyric(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                       const CKScoreNote* note, int voice, int row) const;
    void DrawLyricExtender(NoteItemList* list, const StaffLayout* layout, const CKScorePart* source,
                           const CKScoreNoteLine* line) const;
    void DrawLineTextMark(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                          const CKScorePart* source, const CKScoreNoteLine* line) const;

    // Chord symbols, bar marks, octave lines, fret numbers and the song header.
    DrawnChord DrawChordSymbol(NoteItemList* list, StaffLayout* layout, CKScorePart* measure, int entry);
    void DrawBarMarks(NoteItemList* list, StaffLayout* layout, int measureIndex);
    void DrawOctaveLines(NoteItemList* list, StaffLayout* layout, CKScorePart* measure, int y);
    void DrawFretNumber(NoteItemList* list, StaffLayout* layout, CKScorePart* measure,
                        CKScoreNoteLine* line, CKScoreNote* note, int x);
    void DrawSongHeader(NoteItemList* list, StaffLayout* layout);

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
