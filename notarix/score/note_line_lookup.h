// Where a drawn note line comes from: its measure in repeat passes and its list index.
#ifndef NOTARIX_SCORE_NOTE_LINE_LOOKUP_H
#define NOTARIX_SCORE_NOTE_LINE_LOOKUP_H

class CKBaseTrack;
class CKScoreNoteLine;
class CKScorePart;

// The measure whose lines hold the line: the drawn one, or in a repeat pass the measure
// repeated into it (the drawn one when no measure holds the line's tick).
const CKScorePart* SourceMeasureOf(const CKBaseTrack& track, const CKScorePart* drawn, const CKScoreNoteLine* line);

// Index of the line in the voice's list; -1 when it is not there.
int NoteLineIndexOf(const CKBaseTrack& track, int voice, const CKScoreNoteLine* line);

#endif
