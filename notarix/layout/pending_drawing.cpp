// Track drawing operations that draw nothing yet.
#include "score/score_track.h"


































void CKScoreTrack::DrawTies(NoteItemList*, StaffLayout*, int, int, int, int, int) {}

void CKScoreTrack::DrawSlur(NoteItemList*, StaffLayout*, int, int, int, uint32_t, bool, bool) {}

void CKScoreTrack::DrawNoteMarks(NoteItemList*, StaffLayout*, CKScorePart*, CKScoreNoteLine*, CKScoreNote*, int, int, bool) {}

int CKScoreTrack::FindFlaggedEntry(int, int, uint32_t, uint32_t, bool, int) const { return 0; }

void CKScoreTrack::DrawDrumHeadMark(NoteItemList*, StaffLayout*, CKScorePart*, CKScoreNoteLine*, CKScoreNote*, int, int, int) {}

void CKScoreTrack::DrawGraceNotes(NoteItemList*, StaffLayout*, CKScorePart*, CKScoreNote*, CKScoreNoteLine*) {}

void CKScoreTrack::DrawGraceHead(NoteItemList*, StaffLayout*, CKScorePart*, CKGraceNote*, int) {}

void CKScoreTrack::DrawGraceLedgerLines(NoteItemList*, StaffLayout*, CKScorePart*, int) {}

void CKScoreTrack::DrawGraceStem(NoteItemList*, StaffLayout*, CKGraceNote*, int, int, int, bool) {}

void CKScoreTrack::DrawGraceBeams(NoteItemList*, StaffLayout*, CKScorePart*, int, int, int) {}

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
