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

int CKBaseTrack::BuildTupletGroups() { return 0; }
int CKBaseTrack::ComputePositionRange() { return 0; }
int CKBaseTrack::PlaceNotes() { return 0; }
int CKBaseTrack::ApplyClefChanges() { return 0; }
int CKBaseTrack::PlaceLyrics() { return 0; }
int CKBaseTrack::PlaceLyricLines() { return 0; }
int CKBaseTrack::ComputeBeamLevels() { return 0; }
int CKBaseTrack::LinkTies() { return 0; }
int CKBaseTrack::ResolveAccidentals() { return 0; }

int CKBaseTrack::AttachChordSymbols() { return 0; }
int CKBaseTrack::FlagMarkedPartRanges() { return 0; }

int CKBaseTrack::SplitEditNoteLinesAtParts() { return 0; }
int CKBaseTrack::MarkEditMatches() { return 0; }
