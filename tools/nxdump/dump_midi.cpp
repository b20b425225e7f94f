// The MIDI model of FILE: header, tempo list, tracks with their events, and the time lists.
#include <memory>
#include <string>
#include <unordered_map>

#include "midi/load_problem.h"
#include "midi/midi_stream_ex.h"
#include "midi/text_encoding.h"
#include "platform/core/file_replace.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// Loads one MIDI file, turns it into JSON and can write the loaded stream out again. DumpMidi does
// the work as a registered step: it opens the input, loads it into a stream, retimes it if asked,
// passes it to DumpStream and ends with WriteStream when a write path is set. The option handlers
// only store choices in the context, so they have to run before the step. DumpStream numbers
// events while it walks the tracks, and the time lists then point to events by those numbers.
constexpr int kMidiStepOrder = 10;

std::string HexOf(const std::vector<uint8_t>& data) { return HexBytes(data.data(), data.size()); }

// Writes the common fields, then tries the three casts in turn; the first that is not null decides
// "kind" and the extra fields. An event that none of them accepts has no "kind" key.
Json::Value EventJson(const CMidiEvent* event) {
    Json::Value out;
    out["delta"] = event->deltaTicks;
    out["tick"] = event->absTick;
    out["time"] = event->time;
    out["ms"] = SamplesToMs(event->time);
    out["status"] = event->status;
    out["typeName"] = event->TypeName();
    if (const auto* message = event->AsMessage()) {
        out["kind"] = "message";
        out["data1"] = message->data1;
        out["data2"] = message->data2;
    } else if (const auto* meta = event->AsMeta()) {
        out["kind"] = "meta";
        out["metaType"] = meta->metaType;
        out["metaKind"] = meta->Kind();
        out["value"] = meta->Value();
        // The text is decoded as euc-kr whatever the file really used. "data" below carries the
        // bytes as hex, so a wrongly decoded text can still be checked.
        out["text"] = ValidUtf8(ToUtf8ByCharset(meta->Text(), "euc-kr"));
        out["length"] = meta->Length();
        out["data"] = HexOf(meta->data);
    } else if (const auto* sysex = event->AsSysex()) {
        out["kind"] = "sysex";
        out["length"] = sysex->Length();
        out["data"] = HexOf(sysex->data);
    }
    return out;
}

// Refers to events as [track number, index in track] instead of repeating them: [2, 5] is the
// sixth event of track number 2. An event missing from the map gets index -1, and a null entry
// becomes [0, -1].
Json::Value ListJson(const MidiEventPtrList& list, const std::unordered_map<const CMidiEvent*, int>& indices) {
    Json::Value out(Json::arrayValue);
    for (const CMidiEvent* event : list) {
        auto found = indices.find(event);
        Json::Value pair(Json::arrayValue);
        pair.append(event ? event->trackNumber : 0);
        pair.append(found != indices.end() ? found->second : -1);
        out.append(pair);
    }
    return out;
}

void DumpStream(DumpContext& ctx, int serialized, const CMidiStream& stream) {
    ctx.root["serialize"] = serialized;
    const CMidiHeader& header = stream.Header();
    Json::Value headerJson;
    headerJson["format"] = header.format;
    headerJson["trackCount"] = header.trackCount;
    headerJson["division"] = header.division;
    headerJson["length"] = header.length;
    ctx.root["header"] = headerJson;
    ctx.root["songLength"] = stream.SongLength();

    Json::Value tempos(Json::arrayValue);
    for (const TempoEntry& entry : stream.Tracks().Tempos().Entries()) {
        Json::Value item;
        item["tick"] = entry.tick;
        item["usPerQuarter"] = entry.usPerQuarter;
        tempos.append(item);
    }
    ctx.root["tempoList"] = tempos;

    Json::Value ports(Json::arrayValue);
    for (uint8_t port : stream.Tracks().Ports()) ports.append(port);
    ctx.root["ports"] = ports;

    // Keyed by event address, so the map is good only while the stream keeps these events. The
    // track loop fills it and ListJson reads it afterwards; that order must stay.
    std::unordered_map<const CMidiEvent*, int> indices;
    Json::Value tracks(Json::arrayValue);
    for (const CMidiTrack* track = stream.Tracks().FirstTrack(); track != nullptr; track = track->nextTrack) {
        Json::Value t;
        t["number"] = track->number;
        t["port"] = track->port;
        t["rap"] = track->rap;
        t["rap1"] = track->rap1;
        t["exTrack"] = track->exTrack;
        t["etude"] = track->etude;
        t["timeSignature"].append(track->timeSigNumerator);
        t["timeSignature"].append(track->timeSigDenominator);
        t["keySignature"] = track->keySignature;
        t["lengthToWrite"] = track->lengthToWrite;
        Json::Value events(Json::arrayValue);
        int count = 0;
        for (const CMidiEvent* event = track->FirstEvent(); event != nullptr; event = event->next, ++count) {
            // The continue still runs ++count in the loop header, so "eventCount" is right even
            // with --no-events.
            if (ctx.noEvents) continue;
            indices[event] = count;
            events.append(EventJson(event));
        }
        t["eventCount"] = count;
        if (!ctx.noEvents) t["events"] = events;
        tracks.append(t);
    }
    ctx.root["tracks"] = tracks;
    // With --no-events the index map is empty and each pair would end in -1, so both lists are
    // left out.
    if (!ctx.noEvents) {
        ctx.root["timeSorted"] = ListJson(stream.Tracks().TimeSorted(), indices);
        ctx.root["programList"] = ListJson(stream.Tracks().ProgramList(), indices);
    }
}

// Serializes into memory first and replaces the target in a single call at the end, so the path is
// not touched until the whole stream is in the buffer. On failure the error names the path and the
// reason.
bool WriteStream(CMidiStream& stream, const std::string& path, std::string* error) {
    MidiFileStream file;
    file.OpenMemoryWrite();
    {
        // The inner scope destroys the archive before the buffer is read.
        MidiArchive archive(&file, 0);
        stream.Serialize(&archive, false);
    }
    std::string reason;
    const std::vector<uint8_t>& bytes = file.Buffer();
    if (platform::ReplaceFileContents(path, bytes.data(), bytes.size(), &reason)) return true;
    *error = "cannot write " + path + ": " + reason;
    return false;
}

// A run without an input file succeeds and adds nothing. A file that cannot be opened fails the
// step, but a problem met while reading is only noted under "load", and whatever was loaded is
// still dumped.
bool DumpMidi(DumpContext& ctx) {
    if (!ctx.hasFile) return true;
    // Refused before anything is opened, because the write at the end of the step would replace
    // the input.
    if (!ctx.writePath.empty() && platform::SameFile(ctx.file, ctx.writePath)) {
        ctx.error = "will not write " + ctx.writePath + ": it is the input file";
        return false;
    }
    std::u16string path = Utf8ToUtf16String(ctx.file.c_str());
    auto* file = new MidiFileStream;
    if (!file->Open(path.c_str(), MidiFileStream::kBinaryRead)) {
        // The open error is read from the stream, so the message has to be built before the
        // delete.
        ctx.error = "cannot load " + ctx.file + ": " + LoadProblemText(OpenFileProblem(file->OpenError()));
        delete file;
        return false;
    }
    // The context shares ownership, so the stream outlives this step.
    ctx.stream = std::make_shared<CMidiStreamEx>();
    CMidiStreamEx& stream = *ctx.stream;
    int loaded;
    {
        MidiArchive archive(file, 1, true);
        loaded = stream.Load(&archive, ctx.loadMode);
    }
    ctx.root["load"]["mode"] = ctx.loadMode;
    ctx.root["load"]["result"] = loaded;
    if (stream.ReadProblem().Failed()) ctx.root["load"]["error"] = LoadProblemText(stream.ReadProblem());
    // Comes before both the dump and the write, so both see the stream as Retime leaves it.
    if (ctx.includeRap) stream.Retime(true);
    // The 0 only fills in for an empty result; the key is removed again right after the dump.
    DumpStream(ctx, stream.SerializeResult().value_or(0), stream);
    // The load of an unknown mode reads nothing.
    if (!stream.SerializeResult()) ctx.root.removeMember("serialize");
    if (!ctx.writePath.empty()) return WriteStream(stream, ctx.writePath, &ctx.error);
    return true;
}

// The lambda runs during static initialization, which is how the options and the step get
// registered without a call from elsewhere.
const bool registered = [] {
    RegisterOption({"--include-rap", 0, "", [](DumpContext& ctx, const std::vector<std::string>&, std::string*) {
                        ctx.includeRap = true;
                        return true;
                    }});
    RegisterOption({"--mode", 1, "N", [](DumpContext& ctx, const std::vector<std::string>& args, std::string* error) {
                        // Only the number format is checked here. A mode that the load does not
                        // know passes, and shows up later as a missing "serialize" key.
                        if (ParseInt(args[0], &ctx.loadMode)) return true;
                        *error = "not a number: " + args[0];
                        return false;
                    }});
    RegisterOption({"--no-events", 0, "", [](DumpContext& ctx, const std::vector<std::string>&, std::string*) {
                        ctx.noEvents = true;
                        return true;
                    }});
    RegisterOption({"--write", 1, "OUT", [](DumpContext& ctx, const std::vector<std::string>& args, std::string*) {
                        ctx.writePath = args[0];
                        return true;
                    }});
    RegisterStep({kMidiStepOrder, DumpMidi});
    return true;
}();

}  // namespace
}  // namespace nxdump
