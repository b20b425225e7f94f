// Pipeline stages whose notation is not built yet: each leaves the note lines alone.
#include "score/base_track.h"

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

int CKBaseTrack::BuildTupletGroups() { return 0; }
int CKBaseTrack::ComputePositionRange() { return 0; }
int CKBaseTrack::PlaceNotes() { return 0; }
int CKBaseTrack::ApplyClefChanges() { return 0; }
int CKBaseTrack::PlaceLyrics() { return 0; }
int CKBaseTrack::PlaceLyricLines() { return 0; }
int CKBaseTrack::ComputeBeamLevels() { return 0; }
int CKBaseTrack::LinkTies() { return 0; }
int CKBaseTrack::ResolveAccidentals() { return 0; }


int CKBaseTrack::SplitEditNoteLinesAtParts() { return 0; }
int CKBaseTrack::MarkEditMatches() { return 0; }
