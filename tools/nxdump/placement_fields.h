// Fields of the placement, tablature, lyric, tie and staff-range stages for the notation dump,
// and the two staff options they depend on.
#ifndef TOOLS_NXDUMP_PLACEMENT_FIELDS_H
#define TOOLS_NXDUMP_PLACEMENT_FIELDS_H

#include <json/json.h>

class CKBaseTrack;
class CKGraceNote;
class CKMidiStaff;
class CKScoreNote;
class CKScoreNoteLine;
class CKScorePart;

namespace nxdump {

// Adds octaveShift, tupletBracket, melismaFirst, melismaLast, inMelisma, tieIndex, tieCount.
void AddNoteLinePlacementFields(const CKScoreNoteLine& line, Json::Value* out);
// Adds basePosition, tabString, tabFret, tabSpare and lyricFlags (the flag word of the
// note's syllable for the track's verse, or null).
void AddNotePlacementFields(const CKBaseTrack& track, const CKScoreNote& note, Json::Value* out);
// Adds clefShifted.
void AddGracePlacementFields(const CKGraceNote& grace, Json::Value* out);
// Adds melismaEnd.
void AddPartPlacementFields(const CKScorePart& part, Json::Value* out);
// Adds rangeTop, rangeBottom, rangeCountTop, rangeCountBottom, rangeMode, heightPreset,
// textSize, staffHeight, topFactor, lyricFactor, minYFactor, spaceFactor.
void AddTrackPlacementFields(const CKBaseTrack& track, Json::Value* out);
// Gives the staff the octave-sign option of --show8va; the load calls it before building.
void ApplyShow8vaOption(CKMidiStaff& staff);
// Stores the fret option of --tabfret and recomputes the frets of the tab tracks; the load
// calls it after building.
void ApplyTabFretOption(CKMidiStaff& staff);

}  // namespace nxdump

#endif
