// Fields of the rest, tuplet, beam, head, stem and voice-link stages for the notation dump.
#ifndef TOOLS_NXDUMP_NOTATION_STAGE_FIELDS_H
#define TOOLS_NXDUMP_NOTATION_STAGE_FIELDS_H

#include <json/json.h>

class CKBaseTrack;
class CKMidiStaff;
class CKScoreNote;
class CKScoreNoteLine;

namespace nxdump {

// Adds beamGroup, beamLevels, tupletCount, tupletPattern, tremolo, tremoloStrokes, trill,
// trillAccidental, crossIndex, links, chordSeconds, stemTop, stemBottom, forcedBeam, stemFixed.
void AddNoteLineStageFields(const CKScoreNoteLine& line, Json::Value* out);
// Adds "head": [row, column] of the head glyph slot the note uses.
void AddNoteHeadField(const CKBaseTrack& track, const CKScoreNoteLine& line, const CKScoreNote& note,
                      Json::Value* out);
// Adds "hasTuplets".
void AddTrackStageFields(const CKBaseTrack& track, Json::Value* out);
// Gives the staff the hymn settings of --hymn; the load calls it before building the score.
void ApplyHymnOption(CKMidiStaff& staff);

}  // namespace nxdump

#endif
