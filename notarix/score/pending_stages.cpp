// Pipeline stages whose notation is not built yet: each leaves the note lines alone.
#include "score/base_track.h"

void CKBaseTrack::ArrangeNotation() {}
void CKBaseTrack::ArrangeEditNotation() {}
int CKBaseTrack::GroupNoteLines() { return 0; }
int CKBaseTrack::GroupEditNoteLines() { return 0; }
int CKBaseTrack::SeparateVoices() { return 0; }
int CKBaseTrack::NormalizeDrumDurations() { return 0; }
int CKBaseTrack::ClipNoteLineDurations() { return 0; }
int CKBaseTrack::SplitNoteLinesAtBarlines(int) { return 0; }
int CKBaseTrack::SnapNoteLinesToGrid() { return 0; }
int CKBaseTrack::RemoveShortNoteLines() { return 0; }
int CKBaseTrack::IndexNoteLinesByPart() { return 0; }
int CKBaseTrack::SplitIntoNoteValues() { return 0; }
int CKBaseTrack::AssignNoteValues() { return 0; }
int CKBaseTrack::SplitNoteLinesAtBeats(int) { return 0; }
int CKBaseTrack::MergeTiedNoteLines() { return 0; }
int CKBaseTrack::AttachGraceNotes() { return 0; }
int CKBaseTrack::FindFirstSoundingPart() { return 0; }
int CKBaseTrack::AttachTextMarks() { return 0; }
int CKBaseTrack::ApplyStemDirectionMarks() { return 0; }
int CKBaseTrack::HideMarkedWholeRests() { return 0; }
int CKBaseTrack::HideMarkedNoteLines() { return 0; }

int CKBaseTrack::ReduceHymnChords() { return 0; }
int CKBaseTrack::KeepOneHymnVoice() { return 0; }
int CKBaseTrack::InsertRests() { return 0; }
int CKBaseTrack::DetectDrumTuplets() { return 0; }
int CKBaseTrack::DetectTuplets(int) { return 0; }
int CKBaseTrack::CollapseTremolos() { return 0; }
int CKBaseTrack::CollapseTrills() { return 0; }
int CKBaseTrack::ExtendNotesOverRests() { return 0; }
int CKBaseTrack::BeamNoteLines() { return 0; }
int CKBaseTrack::BeamShortNoteLines() { return 0; }
int CKBaseTrack::MarkWholeMeasureRests() { return 0; }
int CKBaseTrack::MergeRests() { return 0; }
int CKBaseTrack::RemoveSecondVoiceMeasureRests() { return 0; }
int CKBaseTrack::LinkVoiceNoteLines() { return 0; }
int CKBaseTrack::MarkChordSeconds() { return 0; }
int CKBaseTrack::ApplyBeamGroupMarks() { return 0; }

void CKBaseTrack::MapDrumNote(int) {}
void CKBaseTrack::ComputeBeamGeometry(const StaffLayout*) {}
int CKBaseTrack::HasMarkOverlap(int, int) const { return 0; }

int CKBaseTrack::AttachChordSymbols() { return 0; }
int CKBaseTrack::FlagMarkedPartRanges() { return 0; }

int CKBaseTrack::SplitEditNoteLinesAtParts() { return 0; }
int CKBaseTrack::MarkEditMatches() { return 0; }
