// Track drawing operations that draw nothing yet.
#include "score/score_track.h"


































// Gives the drawing of names, numbers, lyrics, text marks, chord symbols, bar marks, octave lines,
// fret numbers and the song header an empty body each. A call to one of them leaves the item list,
// the layout and the track unchanged, and since no argument is read, null pointers have no effect
// here.
void CKScoreTrack::DrawNoteNames(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, int, int) {}

void CKScoreTrack::DrawNumberedNotes(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, int, int) {}

void CKScoreTrack::DrawNoteLyric(NoteItemList*, StaffLayout*, CKScorePart*, CKScoreNote*, int, int) {}

void CKScoreTrack::DrawLyricExtender(NoteItemList*, StaffLayout*, CKScorePart*, CKScoreNoteLine*) {}

void CKScoreTrack::DrawLineTextMark(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, CKScoreNoteLine*) {}

void CKScoreTrack::DrawChordSymbol(NoteItemList*, StaffLayout*, CKScorePart*, int) {}

void CKScoreTrack::DrawBarMarks(NoteItemList*, StaffLayout*, int) {}

void CKScoreTrack::DrawOctaveLines(NoteItemList*, StaffLayout*, CKScorePart*, int) {}

void CKScoreTrack::DrawFretNumber(NoteItemList*, StaffLayout*, CKScorePart*, CKScoreNoteLine*, CKScoreNote*, int) {}

void CKScoreTrack::DrawSongHeader(NoteItemList*, StaffLayout*) {}
