// The --hymn option and the stage fields that the notation dump writes per track, line and note.
#include <string>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "score/base_track.h"
#include "tools/nxdump/notation_stage_fields.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// Carries the --hymn values from the command line to the staff and writes the stage fields of
// tracks, note lines and note heads. The option handler has no staff at hand, so it keeps the
// parsed values in a static, and ApplyHymnOption copies them to a staff later. The handler also
// sets the engine's hymn setting and echoes the values in the JSON. The Add functions keep no
// state and only add keys to the object they are given.
struct HymnOption {
    bool given = false;
    int on = 0;
    int voice = 0;
    int kind = 0;
};

HymnOption& PendingHymn() {
    static HymnOption option;
    return option;
}

// Splits at each colon, keeps empty fields and asks for exactly three numbers: "1:2:0" gives on 1,
// voice 2, kind 0, while "1:2" fails on the count. A failure can leave the option partly filled,
// so the handler parses into a local and stores it only on success.
bool ParseHymn(const std::string& text, HymnOption* option) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', start)) {
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    fields.push_back(text.substr(start));
    return fields.size() == 3 && ParseInt(fields[0], &option->on) && ParseInt(fields[1], &option->voice) &&
           ParseInt(fields[2], &option->kind);
}

const bool registered = [] {
    RegisterOption({"--hymn", 1, "ON:VOICE:KIND",
                    [](DumpContext& ctx, const std::vector<std::string>& args, std::string* error) {
                        HymnOption option;
                        if (!ParseHymn(args[0], &option)) {
                            *error = "expected ON:VOICE:KIND: " + args[0];
                            return false;
                        }
                        option.given = true;
                        PendingHymn() = option;
                        // The engine setting is a plain yes or no, while the staff and the JSON
                        // keep the number: 2 becomes true here and stays 2 there.
                        notarix::Settings().hymn = option.on != 0;
                        Json::Value hymn;
                        hymn["on"] = option.on;
                        hymn["voice"] = option.voice;
                        hymn["kind"] = option.kind;
                        ctx.root["hymn"] = hymn;
                        return true;
                    }});
    return true;
}();

}  // namespace

void AddNoteLineStageFields(const CKScoreNoteLine& line, Json::Value* out) {
    Json::Value& o = *out;
    o["beamGroup"] = line.beamGroup;
    // Assigned first so that a line without levels gets an empty array instead of no key.
    o["beamLevels"] = Json::Value(Json::arrayValue);
    for (int32_t level : line.beamLevels) o["beamLevels"].append(level);
    o["tupletCount"] = line.tupletCount;
    o["tupletPattern"] = line.tupletPattern;
    o["tremolo"] = line.tremolo;
    o["tremoloStrokes"] = line.tremoloStrokes;
    o["trill"] = line.trill;
    o["trillAccidental"] = line.trillAccidental;
    o["crossIndex"] = line.crossIndex;
    o["links"] = Json::Value(Json::arrayValue);
    for (int32_t link : line.links) o["links"].append(link);
    o["chordSeconds"] = line.chordSeconds;
    // Keeps the low 16 bits and reads them as signed, so 65526 is written as -10.
    o["stemTop"] = static_cast<int16_t>(line.stemTop);
    o["stemBottom"] = static_cast<int16_t>(line.stemBottom);
    o["forcedBeam"] = line.forcedBeam;
    o["stemFixed"] = line.stemFixed;
}

void AddNoteHeadField(const CKBaseTrack& track, const CKScoreNoteLine& line, const CKScoreNote& note,
                      Json::Value* out) {
    int row = 0;
    int column = 0;
    // Fills row and column through the pointers; the pair is then written in that order.
    track.GetNoteHeadSlot(&line, &note, &row, &column);
    Json::Value head(Json::arrayValue);
    head.append(row);
    head.append(column);
    (*out)["head"] = head;
}

void AddTrackStageFields(const CKBaseTrack& track, Json::Value* out) { (*out)["hasTuplets"] = track.hasTuplets; }

// Without the option, the staff keeps the values it already has.
void ApplyHymnOption(CKMidiStaff& staff) {
    const HymnOption& option = PendingHymn();
    if (!option.given) return;
    staff.hymnOn = option.on;
    staff.hymnVoice = option.voice;
    staff.hymnKind = option.kind;
}

}  // namespace nxdump
