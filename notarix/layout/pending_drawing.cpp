// Track drawing operations that draw nothing yet.
#include "score/score_track.h"














int CKScoreTrack::DrawBeamedRun(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, bool) { return 0; }

int CKScoreTrack::DrawTupletRun(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, bool) { return 0; }




void CKScoreTrack::DrawNote(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, CKScoreNoteLine*, CKScoreNote*, int, int, int, bool, bool, bool, bool) {}

void CKScoreTrack::DrawLedgerLines(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, CKScoreNoteLine*, CKScoreNote*, bool, bool) {}

void CKScoreTrack::DrawHiddenNoteHead(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, CKScoreNoteLine*, CKScoreNote*, bool) {}

int CKScoreTrack::DrawStem(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, CKScoreNoteLine*, int, int, int, bool, float, float) { return 0; }

int CKScoreTrack::DrawTupletStem(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, CKScoreNoteLine*, int, int, int, bool, float, float) { return 0; }

void CKScoreTrack::DrawRest(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, CKScoreNoteLine*, int) {}

void CKScoreTrack::DrawMultiRest(NoteItemList*, StaffLayout*) {}

void CKScoreTrack::DrawBeams(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, int) {}

void CKScoreTrack::DrawBeamedNotes(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, int, bool) {}

void CKScoreTrack::DrawTupletBracket(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, int) {}

void CKScoreTrack::DrawTupletNotes(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, int, bool) {}

void CKScoreTrack::DrawTupletFlagBeams(NoteItemList*, StaffLayout*, CKScorePart*, CKScorePart*, int, int, int) {}

void CKScoreTrack::UnifyStemEnds(CKScorePart*, int, int) {}

int CKScoreTrack::GetTupletMiddleY(const StaffLayout*, CKScorePart*, CKScorePart*, int, int, int) const { return 0; }

void CKScoreTrack::DrawTabChordConnector(NoteItemList*, StaffLayout*, CKScorePart*, CKScoreNoteLine*) {}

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
