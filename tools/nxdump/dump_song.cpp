// The song data built from the file: maps, chords, ludes and conversion probes.
#include <memory>
#include <string>
#include <vector>

#include "midi/key_tables.h"
#include "midi/midi_archive.h"
#include "midi/midi_core.h"
#include "midi/midi_file_stream.h"
#include "midi/midi_stream.h"
#include "midi/score_data.h"
#include "score/in_smf_midi_pipe.h"
#include "score/score_track.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// A question to put to the finished song. Only kMeasure uses all three values; the other kinds
// read the first and leave the rest at 0.
struct Probe {
    enum Kind { kTick, kTime, kMeasure, kLength } kind;
    int values[3] = {0, 0, 0};
};

struct Lude {
    int start = 0, end = 0, type = 0;
    // Tells a lude with no text from one with empty text: "0,10,1" leaves this false, while
    // "0,10,1," sets it with an empty string.
    bool hasText = false;
    std::string text;
};

// The option handlers only collect requests here, because the song does not exist yet when they
// run. DumpSong applies them once it is built.
struct SongOptions {
    // Kept apart from the shift so that "--transpose 0" still counts as a request and adds the
    // transposed key to the output.
    bool transpose = false;
    int shift = 0;
    int spelling = 0;
    std::vector<Lude> ludes;
    std::vector<Probe> probes;
};

// A function-local static is built on first call, so handlers can use it whatever order the files
// are initialised in.
SongOptions& Options() {
    static SongOptions options;
    return options;
}

// Splits "a,b,c" into at most maxParts parts; the last part keeps any further commas.
std::vector<std::string> SplitCommas(const std::string& text, size_t maxParts) {
    std::vector<std::string> parts;
    size_t from = 0;
    // Stops one part short of the limit and leaves the remainder whole: with a limit of 4,
    // "0,10,1,a,b" ends in "a,b". With a limit of 1 the text is never split.
    while (parts.size() + 1 < maxParts) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos) break;
        parts.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    // Runs even when nothing is left, so there is at least one part, and empty text gives a single
    // empty one.
    parts.push_back(text.substr(from));
    return parts;
}

// Fills exactly count values or fails with a message. Values before a bad part have already been
// written by then.
bool ParseInts(const std::string& text, size_t count, int* values, std::string* error) {
    std::vector<std::string> parts = SplitCommas(text, count);
    // This catches too few numbers only. Surplus ones stay joined in the last part, as "2,3" for
    // "1,2,3" with a count of 2, and go to ParseInt.
    if (parts.size() != count) {
        *error = "expected " + std::to_string(count) + " comma-separated numbers: " + text;
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        if (!ParseInt(parts[i], &values[i])) {
            *error = "not a number: " + parts[i];
            return false;
        }
    return true;
}

// After the MIDI file steps.
constexpr int kSongStepOrder = 30;

// The song data as the staff object would prepare it, with the song end from the read tracks.
std::unique_ptr<ScoreData> LoadSong(const std::vector<unsigned char>& bytes) {
    MidiFileStream file;
    if (!file.OpenMemory(bytes.data(), bytes.size())) return nullptr;
    // The archive works on the file through a pointer, so the file is declared first and outlives
    // it.
    MidiArchive archive(&file, 1);
    CMidiStream stream;
    // Serialize reports success as 0, so any other result means the song cannot be loaded.
    if (stream.Serialize(&archive, false) != 0) return nullptr;
    CKMidiCore core;
    core.Initialize();
    // The score data is stored in the core before the tracks are read, because ReadSongTracks
    // receives the core and not the score data itself.
    core.scoreData = core.BuildScoreDataFromStream(&stream, 0);
    if (!core.scoreData) return nullptr;
    std::vector<std::unique_ptr<CKScoreTrack>> tracks;
    // The tracks are created without a staff, since they serve only to find where the song ends.
    // If reading fails the song is still returned, but without the two corrections that need
    // tracks.
    const bool read = ReadSongTracks(&core, &stream, &tracks, [] { return std::make_unique<CKScoreTrack>(nullptr); });
    // The length has to be set before PrepareAfterLoad runs, while the end measures are adjusted
    // only after it.
    if (read) UpdateSongLength(core.scoreData.get(), tracks);
    // Ownership leaves the core here, as the core is destroyed on return and would take the song
    // with it.
    std::unique_ptr<ScoreData> song = std::move(core.scoreData);
    song->PrepareAfterLoad();
    if (read) EndMeasuresAtWrittenEnd(song.get(), tracks);
    tracks.clear();
    return song;
}

// Starting from an explicit array makes a count of 0 give [] and not null.
Json::Value IntArray(const int32_t* values, int count) {
    Json::Value out(Json::arrayValue);
    for (int i = 0; i < count; ++i) out.append(values[i]);
    return out;
}

// A missing text becomes null and an empty one stays an empty string, so the two can be told apart
// in the dump.
Json::Value OptionalText(const std::optional<std::string>& text) {
    return text ? Json::Value(*text) : Json::Value();
}

Json::Value TempoMapJson(const ScoreData& song) {
    Json::Value out(Json::arrayValue);
    // A song without this map gives the same empty array as a map without entries. The other map
    // and list writers below do likewise.
    if (!song.tempoMap) return out;
    for (const auto& e : song.tempoMap->entries) {
        Json::Value entry;
        entry["startTick"] = e->startTick;
        entry["lengthTicks"] = e->lengthTicks;
        entry["startTime"] = e->startTime;
        entry["usPerQuarter"] = e->usPerQuarter;
        entry["msPerTick"] = e->msPerTick;
        entry["bpm"] = e->bpm;
        entry["inserted"] = e->inserted;
        out.append(entry);
    }
    return out;
}

Json::Value MeterMapJson(const ScoreData& song) {
    Json::Value out(Json::arrayValue);
    if (!song.meterMap) return out;
    for (const auto& e : song.meterMap->entries) {
        Json::Value entry;
        entry["startTick"] = e->startTick;
        entry["lengthTicks"] = e->lengthTicks;
        entry["startTime"] = e->startTime;
        entry["durationTime"] = e->durationTime;
        entry["ticksPerMeasure"] = e->ticksPerMeasure;
        entry["ticksPerBeat"] = e->ticksPerBeat;
        entry["firstMeasure"] = e->firstMeasure;
        entry["measureCount"] = e->measureCount;
        entry["numerator"] = e->numerator;
        entry["denominator"] = e->denominator;
        out.append(entry);
    }
    return out;
}

// Needs the options as well as the song because DumpSong transposes only the chords. The entries
// here keep their own key, and the transposed one is worked out beside it.
Json::Value KeyMapJson(const ScoreData& song, const SongOptions& options) {
    Json::Value out(Json::arrayValue);
    if (!song.keyMap) return out;
    for (const auto& e : song.keyMap->entries) {
        Json::Value entry;
        entry["startTick"] = e->startTick;
        entry["lengthTicks"] = e->lengthTicks;
        entry["keyCount"] = e->keyCount;
        entry["minorFlag"] = e->minorFlag;
        const char* name = KeySigName(e->keyCount, e->minorFlag);
        // KeySigName may return null, which Json::Value must not be given as a string, so that
        // case is written as null.
        entry["keyName"] = name != nullptr ? Json::Value(name) : Json::Value();
        entry["tonicOffset"] = KeySigTonicOffset(e->keyCount);
        // The member is left out altogether without --transpose, so its presence shows that a
        // shift was requested.
        if (options.transpose) entry["transposedKeyCount"] = TransposeKeySig(e->keyCount, options.shift, e->minorFlag);
        out.append(entry);
    }
    return out;
}

// DumpSong transposes before calling this, so with --transpose the values are the shifted ones.
Json::Value ChordsJson(const ScoreData& song) {
    Json::Value out(Json::arrayValue);
    if (!song.chords) return out;
    for (const auto& e : song.chords->entries) {
        Json::Value entry;
        entry["startTick"] = e->startTick;
        entry["root"] = e->root;
        entry["quality"] = e->quality;
        entry["shownRoot"] = e->shownRoot;
        entry["shownQuality"] = e->shownQuality;
        entry["bassRoot"] = e->bassRoot;
        entry["bassQuality"] = e->bassQuality;
        entry["shownBassRoot"] = e->shownBassRoot;
        entry["shownBassQuality"] = e->shownBassQuality;
        out.append(entry);
    }
    return out;
}

// Reads the list after the --lude options have been applied to the song, so it is not limited to
// what came from the file.
Json::Value LudesJson(const ScoreData& song) {
    Json::Value out(Json::arrayValue);
    if (!song.ludes) return out;
    for (const auto& e : song.ludes->entries) {
        Json::Value entry;
        entry["start"] = e->start;
        entry["end"] = e->end;
        entry["type"] = e->type;
        entry["label"] = OptionalText(e->label);
        out.append(entry);
    }
    return out;
}

// Expects a song that is fully prepared and already changed by the options, since it only reads
// it.
Json::Value SongJson(const ScoreData& song, const SongOptions& options) {
    Json::Value out;
    out["format"] = song.format;
    out["trackCount"] = song.trackCount;
    out["ticksPerQuarter"] = song.ticksPerQuarter;
    out["baseDenominator"] = song.baseDenominator;
    out["songEndTick"] = song.songEndTick;
    out["songEndTime"] = song.songEndTime;
    out["ticksPerBaseUnit"] = song.TicksPerBaseUnit();
    out["noteValueTicks"] = IntArray(song.noteValueTicks, kNoteValueCount);
    out["plainValueTicks"] = IntArray(song.plainValueTicks, kNoteValueCount);
    out["tripletValueTicks"] = IntArray(song.tripletValueTicks, kNoteValueCount);
    out["tempoMap"] = TempoMapJson(song);
    out["meterMap"] = MeterMapJson(song);
    out["keyMap"] = KeyMapJson(song, options);
    out["chords"] = ChordsJson(song);
    out["ludes"] = LudesJson(song);
    return out;
}

// Each answer repeats its input next to the results, so an entry can be understood without
// counting options.
Json::Value ProbeJson(const ScoreData& song, const Probe& probe) {
    Json::Value out;
    switch (probe.kind) {
    case Probe::kTick: {
        int32_t tick = probe.values[0];
        out["tick"] = tick;
        out["ms"] = song.TickToTime(tick);
        out["keyCount"] = song.GetBalanceKeyAt(tick);
        out["minorFlag"] = song.GetBalanceModeAt(tick);
        // Without a meter map the measure is -1. The null arguments decline the further outputs of
        // GetMeasureAt.
        out["measure"] = song.meterMap ? song.meterMap->GetMeasureAt(tick, nullptr, nullptr, nullptr, nullptr) : -1;
        break;
    }
    case Probe::kTime: {
        int32_t ms = probe.values[0];
        // Starts at zero so that the array is defined even if TimeToMeasure leaves a part unset.
        int32_t measure[3] = {0, 0, 0};
        song.TimeToMeasure(ms, &measure[0], &measure[1], &measure[2]);
        out["ms"] = ms;
        out["tick"] = song.tempoMap ? song.tempoMap->TimeToTick(ms) : -1;
        out["measure"] = IntArray(measure, 3);
        break;
    }
    // The reverse of the kTime case: three measure values go in and a time comes out.
    case Probe::kMeasure:
        out["measure"] = IntArray(probe.values, 3);
        out["ms"] = song.MeasureToTime(probe.values[0], probe.values[1], probe.values[2]);
        break;
    case Probe::kLength: {
        // FindNoteValue returns a code and hands back two more numbers through pointers, which
        // read 0 if it does not set them.
        int32_t ticks = 0, rest = 0;
        int32_t length = probe.values[0];
        out["length"] = length;
        out["code"] = song.FindNoteValue(length, &ticks, &rest);
        out["ticks"] = ticks;
        out["rest"] = rest;
        out["isNoteValue"] = song.IsNoteValue(length);
        break;
    }
    }
    return out;
}

// The arguments are parsed into a local probe first, so a rejected one leaves the shared list
// unchanged. Accepted probes keep their option order.
bool AddProbe(Probe::Kind kind, size_t count, const std::string& arg, std::string* error) {
    Probe probe{kind};
    if (!ParseInts(arg, count, probe.values, error)) return false;
    Options().probes.push_back(probe);
    return true;
}

// Shared by the four probe options, which differ only in name, kind and number of values.
void RegisterProbe(const char* name, const char* help, Probe::Kind kind, size_t count) {
    // Captured by value, because the handler is called long after this function has returned.
    RegisterOption({name, 1, help, [kind, count](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return AddProbe(kind, count, args[0], error);
                    }});
}

// Builds the song, applies the transposition and the ludes, then writes the song and the probe
// answers. The changes come first so that both outputs describe the same altered song.
bool DumpSong(DumpContext& ctx) {
    const SongOptions& options = Options();
    std::unique_ptr<ScoreData> song = ctx.hasFile ? LoadSong(ctx.bytes) : nullptr;
    if (!song) {
        // Both keys are set to null when there is no song. A song without probes gets an empty
        // array instead.
        ctx.root["song"] = Json::Value();
        ctx.root["probes"] = Json::Value();
        // Probes and song options asked for a result that a song which does not build cannot give.
        const bool asked = options.transpose || !options.ludes.empty() || !options.probes.empty();
        // With no file, the nulls are the whole answer even if song options were given. With a
        // file, a failed build is an error only when something was asked of the song; --spelling
        // alone does not count.
        if (!ctx.hasFile || !asked) return true;
        ctx.error = "the song data of " + ctx.file + " does not build";
        return false;
    }
    // The spelling is used only here, so --spelling has no effect without --transpose.
    if (options.transpose && song->chords) song->chords->Transpose(options.shift, options.spelling);
    for (const Lude& lude : options.ludes)
        song->AddLude(lude.start, lude.end, static_cast<uint8_t>(lude.type), lude.hasText ? lude.text.c_str() : nullptr);
    ctx.root["song"] = SongJson(*song, options);
    Json::Value probes(Json::arrayValue);
    // Probes run on the song as changed above, and their answers come in the order of the options.
    for (const Probe& probe : options.probes) probes.append(ProbeJson(*song, probe));
    ctx.root["probes"] = probes;
    return true;
}

const bool registered = [] {
    RegisterOption({"--transpose", 1, "S",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        // Set before the number is parsed; if that fails, the handler returns
                        // false.
                        Options().transpose = true;
                        return ParseInts(args[0], 1, &Options().shift, error);
                    }});
    RegisterOption({"--spelling", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return ParseInts(args[0], 1, &Options().spelling, error);
                    }});
    RegisterOption({"--lude", 1, "S,E,T[,TEXT]",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        // A limit of four leaves commas inside the text alone, so "0,10,1,a,b" has
                        // the text "a,b".
                        std::vector<std::string> parts = SplitCommas(args[0], 4);
                        Lude lude;
                        int values[3] = {0, 0, 0};
                        // The size test comes first, so a missing number gives the usage message
                        // and parts is never read past its end.
                        for (size_t i = 0; i < 3; ++i)
                            if (i >= parts.size() || !ParseInt(parts[i], &values[i])) {
                                *error = "expected S,E,T[,TEXT]: " + args[0];
                                return false;
                            }
                        // DumpSong narrows the type to one byte, where 256 would silently become
                        // 0, so the range is enforced here.
                        if (values[2] < 0 || values[2] > 255) {
                            *error = "lude type out of 0..255: " + parts[2];
                            return false;
                        }
                        lude.start = values[0];
                        lude.end = values[1];
                        lude.type = values[2];
                        // A fourth part exists only if a third comma was typed, so a trailing
                        // comma means an empty text and not a missing one.
                        lude.hasText = parts.size() == 4;
                        if (lude.hasText) lude.text = parts[3];
                        Options().ludes.push_back(lude);
                        return true;
                    }});
    RegisterProbe("--tick", "T", Probe::kTick, 1);
    RegisterProbe("--time", "MS", Probe::kTime, 1);
    RegisterProbe("--measure", "M,B,K", Probe::kMeasure, 3);
    RegisterProbe("--length", "L", Probe::kLength, 1);
    RegisterStep({kSongStepOrder, DumpSong});
    return true;
}();

}  // namespace
}  // namespace nxdump
