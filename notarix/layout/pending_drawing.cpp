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










