// Pipeline stages whose notation is not built yet: each leaves the note lines alone.
#include "score/base_track.h"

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
