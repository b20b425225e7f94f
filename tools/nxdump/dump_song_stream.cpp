// What the song-file stream derived from FILE: named lists, channels, lyric lines, time offset.
#include <memory>
#include <string>
#include <unordered_map>

#include "midi/midi_stream_ex.h"
#include "midi/text_encoding.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// Lies between the markup step at 10 and the song step at 30.
constexpr int kStreamStepOrder = 20;

// No length is passed on, so the text has to end with a zero unit.
Json::Value Utf16Json(const char16_t* text) { return ValidUtf8(Utf16ToUtf8String(text)); }

// Identifies each event by a pair of track number and position in that track. The third event of
// track 2 becomes [2, 2].
Json::Value EventListJson(const MidiEventPtrList* list, const std::unordered_map<const CMidiEvent*, int>& indices) {
    Json::Value out(Json::arrayValue);
    if (list == nullptr) return out;
    for (const CMidiEvent* event : *list) {
        Json::Value pair(Json::arrayValue);
        pair.append(event->trackNumber);
        auto found = indices.find(event);
        // The lookup is by address, so an event that is not in the tracks that were walked gets -1
        // as its position.
        pair.append(found == indices.end() ? -1 : found->second);
        out.append(pair);
    }
    return out;
}

Json::Value ChannelsJson(const CMidiStreamEx& stream, const char* name) {
    int count = 0;
    const int32_t* channels = stream.Channels(name, &count);
    // Null means that the stream has no channels under this name, while a list with a count of 0
    // gives [].
    if (channels == nullptr) return Json::Value();
    Json::Value out(Json::arrayValue);
    for (int i = 0; i < count; ++i) out.append(channels[i]);
    return out;
}

Json::Value StreamJson(const CMidiStreamEx& stream) {
    Json::Value out;
    const std::vector<std::string>* names = stream.ListNames();
    // These defaults stand when the stream has no list names: null for the names and an empty
    // object for the lists.
    out["listNames"] = Json::Value();
    out["lists"] = Json::Value(Json::objectValue);
    if (names) {
        // Built once for all lists, so each event is found by a lookup and not by walking its
        // track again.
        std::unordered_map<const CMidiEvent*, int> indices;
        for (const CMidiTrack* track = stream.Tracks().FirstTrack(); track; track = track->nextTrack) {
            // Positions restart at 0 in every track, which is why the track number has to go with
            // them.
            int index = 0;
            for (const CMidiEvent* e = track->FirstEvent(); e; e = e->next) indices[e] = index++;
        }
        out["listNames"] = Json::Value(Json::arrayValue);
        for (const std::string& name : *names) {
            out["listNames"].append(name);
            out["lists"][name]["primary"] = EventListJson(stream.PrimaryList(name.c_str()), indices);
            out["lists"][name]["secondary"] = EventListJson(stream.SecondaryList(name.c_str()), indices);
        }
    }
    out["channels"]["PIANO"] = ChannelsJson(stream, "PIANO");
    out["channels"]["MELODY"] = ChannelsJson(stream, "MELODY");
    out["trackChannels"] = Json::Value(Json::objectValue);
    // JSON object keys are strings, so the track number is converted.
    for (const auto& [track, channel] : stream.TrackChannels()) out["trackChannels"][std::to_string(track)] = channel;
    out["timeOffset"] = stream.TimeOffset();
    return out;
}

// Times are written for every character, but syllables only where one starts, each with the index
// of its character. Three characters with syllables at 0 and 2 give three time pairs and two
// syllables.
Json::Value LineJson(const LyricLineInfo& line) {
    Json::Value out;
    out["text"] = Utf16Json(line.text);
    out["start"] = line.startTime;
    out["end"] = line.endTime;
    out["verse"] = line.verse;
    out["type"] = line.lineType;
    out["lastSyllableChars"] = line.lastSyllableChars;
    out["chars"] = Json::Value(Json::arrayValue);
    out["syllables"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < LyricLineLength(line); ++i) {
        Json::Value times(Json::arrayValue);
        times.append(line.charStart[i]);
        times.append(line.charEnd[i]);
        out["chars"].append(times);
        // An empty syllable text marks a character that has none of its own. The skip comes after
        // the times are stored, so "chars" keeps one entry per character.
        if (line.syllables[i][0] == 0) continue;
        Json::Value syllable;
        syllable["char"] = i;
        syllable["text"] = Utf16Json(line.syllables[i]);
        out["syllables"].append(syllable);
    }
    return out;
}

// The outer array has one entry per lyric set, even an empty one, so the position in it is the set
// number.
Json::Value LyricLinesJson(CMidiStreamEx& stream) {
    Json::Value out(Json::arrayValue);
    for (int set = 0; set < CMidiStreamEx::kLyricSetCount; ++set) {
        Json::Value lines(Json::arrayValue);
        int count = 0;
        LyricLineInfo** records = stream.LyricLines(set, &count);
        // A missing record array gives no lines. A null record inside one is written as null, so
        // later lines keep their index.
        for (int i = 0; records && i < count; ++i) lines.append(records[i] ? LineJson(*records[i]) : Json::Value());
        out.append(lines);
    }
    return out;
}

bool DumpStreamDerivations(DumpContext& ctx) {
    // Having no stream is not an error: the step succeeds and leaves both keys out of the dump.
    if (!ctx.stream) return true;
    ctx.root["stream"] = StreamJson(*ctx.stream);
    ctx.root["lyricLines"] = LyricLinesJson(*ctx.stream);
    return true;
}

const bool registered = [] {
    RegisterStep({kStreamStepOrder, DumpStreamDerivations});
    return true;
}();

}  // namespace
}  // namespace nxdump
