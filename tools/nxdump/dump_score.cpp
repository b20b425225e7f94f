// Score-model dumps that need no file: note spelling, expression texts, markup decoding.
#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "score/expression_text.h"
#include "score/score_note.h"
#include "score/score_track.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// Whole number in decimal or 0x-hex, within [low, high].
bool ParseNumber(const std::string& text, long low, long high, long* value, std::string* error) {
    // The sign is taken off before the base is decided, so "-0x10" is read as hex 10 and comes out
    // as -16.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    // A bare "0x" has only two characters and so counts as decimal, where the "x" then fails the
    // digit test.
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const std::string body = hex ? digits.substr(2) : digits;
    // An empty body or more than ten digits is refused before any conversion, and leading zeros
    // count towards the ten.
    bool ok = !body.empty() && body.size() <= 10;
    for (char c : body) ok = ok && (hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)));
    if (ok) {
        // std::stol throws when it finds no digits, so it runs only after every character has
        // passed the test for its base.
        long parsed = std::stol(body, nullptr, hex ? 16 : 10);
        *value = negative ? -parsed : parsed;
        // The value is stored before its range is checked, so after a false return it may hold a
        // number outside the limits and must not be used.
        ok = *value >= low && *value <= high;
    }
    if (!ok) *error = "bad number: " + text;
    return ok;
}

// Keeps empty parts, because callers check the number of fields: "60::2" gives three parts with an
// empty middle one. Empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) parts.push_back(part);
    // std::getline reports nothing after a final separator, so the last empty part is added by
    // hand and "60:" gives two parts, not one.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// The track is built with a pointer to the staff. Members are destroyed in reverse order, so the
// staff has to stay declared first to outlive the track.
struct MarkupDump {
    CKMidiStaff staff;
    std::unique_ptr<CKScoreTrack> track;
};

// One instance, created on first use, is shared by the option handler and the output step, so
// repeated --markup options add to the same track.
MarkupDump& Markup() {
    static MarkupDump dump;
    return dump;
}

// Appends one result per use to the "spell" array, in option order. "60:-3" spells key 60 under
// key signature -3 with shift 0.
bool SpellOption(DumpContext& ctx, const std::vector<std::string>& args, std::string* error) {
    const std::vector<std::string> fields = Split(args[0], ':');
    if (fields.size() < 2 || fields.size() > 3) {
        *error = "expected KEY:KEYSIG[:SHIFT]";
        return false;
    }
    long key = 0, keySig = 0, shift = 0;
    // The checks stop at the first bad field, so the error text names that one. A third field is
    // parsed only if present; otherwise shift stays 0.
    if (!ParseNumber(fields[0], 0, 255, &key, error) || !ParseNumber(fields[1], -128, 127, &keySig, error) ||
        (fields.size() == 3 && !ParseNumber(fields[2], -100, 100, &shift, error)))
        return false;
    CKScoreNote note;
    // SetPitch is not given the key, so the key has to be in the note before the call. The 0..255
    // limit above makes the narrowing lossless.
    note.key = static_cast<uint8_t>(key);
    note.SetPitch(static_cast<int>(keySig), static_cast<int>(shift), 0);
    Json::Value out;
    out["key"] = static_cast<int>(key);
    out["keySig"] = static_cast<int>(keySig);
    out["shift"] = static_cast<int>(shift);
    out["name"] = note.name;
    out["step"] = note.step;
    out["accidental"] = note.accidental;
    out["octave"] = note.octave;
    out["position"] = note.position;
    out["stemDir"] = note.stemDir;
    out["keyAltered"] = note.keyAltered;
    ctx.root["spell"].append(out);
    return true;
}

// Both numbers may use the full 32 bits, and each use adds one entry to the "expression" array.
bool ExpressionOption(DumpContext& ctx, const std::vector<std::string>& args, std::string* error) {
    const std::vector<std::string> fields = Split(args[0], ':');
    if (fields.size() != 2) {
        *error = "expected C:D";
        return false;
    }
    long c = 0, d = 0;
    if (!ParseNumber(fields[0], 0, 0xFFFFFFFFL, &c, error) || !ParseNumber(fields[1], 0, 0xFFFFFFFFL, &d, error))
        return false;
    int handMark = 0;
    const char* text = GetExpressionText(static_cast<uint32_t>(c), static_cast<uint32_t>(d), &handMark);
    Json::Value out;
    // A null text becomes JSON null, which keeps it distinct from an empty string.
    out["text"] = text != nullptr ? Json::Value(text) : Json::Value();
    out["isHandMark"] = handMark;
    ctx.root["expression"].append(out);
    return true;
}

// The tick is cut off first and the rest is split by colons: "5:1:2@480" gives type 5, data 1 and
// 2, tick 480. Without "@" the tick is 0.
bool MarkupOption(DumpContext&, const std::vector<std::string>& args, std::string* error) {
    const std::vector<std::string> at = Split(args[0], '@');
    const std::vector<std::string> fields = Split(at[0], ':');
    if (at.size() > 2 || fields.size() != 3) {
        *error = "expected TYPE:DATA1:DATA2[@TICK]";
        return false;
    }
    long type = 0, data1 = 0, data2 = 0, tick = 0;
    if (!ParseNumber(fields[0], 0, 255, &type, error) || !ParseNumber(fields[1], 0, 255, &data1, error) ||
        !ParseNumber(fields[2], 0, 255, &data2, error) ||
        (at.size() == 2 && !ParseNumber(at[1], 0, 0x7FFFFFFFL, &tick, error)))
        return false;
    // The track is made only once all numbers have parsed, so a rejected option never creates one.
    MarkupDump& dump = Markup();
    if (!dump.track) {
        dump.track = std::make_unique<CKScoreTrack>(&dump.staff);
        dump.track->viewSettings = &notarix::Settings();
    }
    // AddMarkupEvent takes the tick, then data1, the type and data2, which is not the order of the
    // option text.
    dump.track->AddMarkupEvent(static_cast<int>(tick), static_cast<int>(data1), static_cast<int>(type),
                               static_cast<int>(data2));
    return true;
}

Json::Value MarkJson(const ScoreMark& mark) {
    Json::Value out;
    out["startTick"] = mark.startTick;
    out["endTick"] = mark.endTick;
    out["noteDuration"] = mark.noteDuration;
    out["A"] = Json::UInt(mark.flagsA);
    out["B"] = Json::UInt(mark.flagsB);
    out["C"] = Json::UInt(mark.flagsC);
    out["D"] = Json::UInt(mark.flagsD);
    out["value"] = mark.value;
    return out;
}

// Each list starts as an explicit array, so an empty one is written as [] and not as null.
Json::Value MarkupJson(const CKScoreTrack& track) {
    Json::Value out;
    out["flags"] = Json::UInt(track.flags);
    out["marks"] = Json::Value(Json::arrayValue);
    for (const auto& mark : track.marks) out["marks"].append(MarkJson(*mark));
    out["markCopies"] = Json::Value(Json::arrayValue);
    for (const auto& mark : track.markCopies) out["markCopies"].append(MarkJson(*mark));
    out["staffMarks"] = Json::Value(Json::arrayValue);
    for (const auto& mark : track.staffMarks) {
        Json::Value m;
        m["tick"] = mark->tick;
        m["value"] = mark->value;
        m["arg"] = mark->arg;
        out["staffMarks"].append(m);
    }
    out["rangeMarks"] = Json::Value(Json::arrayValue);
    for (const auto& mark : track.rangeMarks) {
        Json::Value m;
        m["tick"] = mark->tick;
        m["code"] = mark->code;
        m["arg"] = mark->arg;
        out["rangeMarks"].append(m);
    }
    return out;
}

// The initialiser runs during static initialisation, so linking this file in is enough to add its
// options and its step.
const bool registered = [] {
    RegisterOption({"--spell", 1, "KEY:KEYSIG[:SHIFT]", SpellOption});
    RegisterOption({"--expression", 1, "C:D", ExpressionOption});
    RegisterOption({"--markup", 1, "TYPE:DATA1:DATA2[@TICK]", MarkupOption});
    RegisterStep({10, [](DumpContext& ctx) {
                      // The "markup" key appears only if a --markup option created the track.
                      if (Markup().track) ctx.root["markup"] = MarkupJson(*Markup().track);
                      return true;
                  }});
    return true;
}();

}  // namespace
}  // namespace nxdump
