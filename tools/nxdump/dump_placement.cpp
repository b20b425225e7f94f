// The --show8va and --tabfret options and the placement fields the notation dump writes per
// track, measure, line, note and grace note.
#include <string>
#include <vector>

#include "layout/midi_staff.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/score_track.h"
#include "tools/nxdump/nxdump.h"
#include "tools/nxdump/placement_fields.h"

namespace nxdump {
namespace {

// Text layer of the syllables as the song file gives them.
constexpr int kLyricLayer = 1;
// Fret setter: a value whose bits 0xF0 are clear sets the guitar option.
constexpr int kUkuleleSelect = 0xF0;
// Mask for the option value itself, the low four bits.
constexpr int kFretOption = 0xF;

// Each value has a flag of its own, because 0 can be a real choice. The defaults do not reach the
// staff unless the flag is set.
struct PlacementOptions {
    bool show8vaGiven = false;
    int show8va = 1;
    bool tabFretGiven = false;
    int tabFret = 0;
};

PlacementOptions& Pending() {
    static PlacementOptions options;
    return options;
}

const bool registered = [] {
    RegisterOption({"--show8va", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        if (!ParseInt(args[0], &Pending().show8va)) {
                            *error = "not a number: " + args[0];
                            return false;
                        }
                        // Set only after the number has parsed, so a rejected argument is never
                        // applied.
                        Pending().show8vaGiven = true;
                        return true;
                    }});
    RegisterOption({"--tabfret", 1, "V",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        if (!ParseInt(args[0], &Pending().tabFret)) {
                            *error = "not a number: " + args[0];
                            return false;
                        }
                        Pending().tabFretGiven = true;
                        return true;
                    }});
    return true;
}();

}  // namespace

void AddNoteLinePlacementFields(const CKScoreNoteLine& line, Json::Value* out) {
    Json::Value& o = *out;
    o["octaveShift"] = line.octaveShift;
    o["tupletBracket"] = line.tupletBracket;
    o["melismaFirst"] = line.melismaFirst;
    o["melismaLast"] = line.melismaLast;
    o["inMelisma"] = line.inMelisma;
    o["tieIndex"] = line.tieIndex;
    o["tieCount"] = line.tieCount;
}

// "lyricFlags" starts as null and gets a value only if the whole lookup succeeds: the note has a
// lyric link, the song has lyrics, the syllable exists and it has text in the layer used here. The
// early returns therefore leave a complete record.
void AddNotePlacementFields(const CKBaseTrack& track, const CKScoreNote& note, Json::Value* out) {
    Json::Value& o = *out;
    o["basePosition"] = note.basePosition;
    o["tabString"] = note.tabString;
    o["tabFret"] = note.tabFret;
    o["tabSpare"] = note.tabSpare;
    o["lyricFlags"] = Json::Value();
    const ScoreData* song = track.GetScoreData();
    if (note.lyricLink == 0 || song == nullptr || !song->lyrics) return;
    // The verse comes from the track and the syllable index from the note, so the same index can
    // give different flags on tracks set to different verses.
    const LyricSyllable* syllable = song->lyrics->GetSyllable(track.lyricVerse, note.lyricIndex);
    if (syllable == nullptr) return;
    if (const LyricText* text = song->lyrics->FindText(syllable, track.lyricVerse, kLyricLayer))
        o["lyricFlags"] = text->flags;
}

void AddGracePlacementFields(const CKGraceNote& grace, Json::Value* out) {
    (*out)["clefShifted"] = grace.clefShifted;
}

void AddPartPlacementFields(const CKScorePart& part, Json::Value* out) { (*out)["melismaEnd"] = part.melismaEnd; }

void AddTrackPlacementFields(const CKBaseTrack& track, Json::Value* out) {
    Json::Value& o = *out;
    o["rangeTop"] = track.rangeTop;
    o["rangeBottom"] = track.rangeBottom;
    o["rangeCountTop"] = track.rangeCountTop;
    o["rangeCountBottom"] = track.rangeCountBottom;
    o["rangeMode"] = track.rangeMode;
    o["heightPreset"] = track.heightPreset;
    o["textSize"] = track.textSize;
    o["staffHeight"] = track.staffHeight;
    o["topFactor"] = track.topFactor;
    o["lyricFactor"] = track.lyricFactor;
    o["minYFactor"] = static_cast<double>(track.minYFactor);
    o["spaceFactor"] = track.spaceFactor;
}

// Leaves the staff's own setting alone unless the option was given.
void ApplyShow8vaOption(CKMidiStaff& staff) {
    if (Pending().show8vaGiven) staff.show8va = Pending().show8va;
}

// Needs a staff whose tracks already exist, since it assigns their frets again. Call it before the
// notes are written, so that they show the new frets.
void ApplyTabFretOption(CKMidiStaff& staff) {
    if (!Pending().tabFretGiven) return;
    const int value = Pending().tabFret;
    // Any bit in 0xF0 selects the ukulele: 3 sets the guitar option to 3, while 18 (0x12) sets the
    // ukulele option to 2.
    if ((value & kUkuleleSelect) == 0) staff.guitarTabFret = value & kFretOption;
    else staff.ukuleleTabFret = value & kFretOption;
    for (const auto& track : staff.tracks) {
        // Storing the option does not change frets already assigned, so they are worked out again.
        // This covers tab tracks of both kinds, whichever option was set; a track with both flags
        // is treated as guitar.
        if (track->flags & CKBaseTrack::kGuitarTab) track->AssignGuitarTabFrets();
        else if (track->flags & CKBaseTrack::kUkuleleTab) track->AssignUkuleleTabFrets();
    }
}

}  // namespace nxdump
