// The texts, track records and lyrics of the song data built from FILE, added to "song".
#include <memory>
#include <optional>
#include <string>

#include "midi/midi_data.h"
#include "midi/midi_stream_ex.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// After the song data step, which writes "song" (null when the build fails).
constexpr int kSongTextsStepOrder = 31;

// An absent text becomes JSON null while a present but empty one stays an empty string, so a
// reader of the dump can tell the two apart.
Json::Value OptionalText(const std::optional<std::string>& text) {
    return text ? Json::Value(ValidUtf8(*text)) : Json::Value();
}

// Returns the text and hands the flags back through the pointer, because one FindText result
// supplies both. A record whose Text() is null gives flags with a null text; no record at all
// gives null for both.
Json::Value LyricTextJson(const CKMngLyric& lyrics, const LyricSyllable* syllable, int group, int layer,
                          Json::Value* flags) {
    const LyricText* text = lyrics.FindText(syllable, group, layer);
    *flags = text ? Json::Value(text->flags) : Json::Value();
    return text && text->Text() ? Json::Value(ValidUtf8(text->Text())) : Json::Value();
}

Json::Value LyricsJson(const CKMngLyric* lyrics) {
    Json::Value out(Json::arrayValue);
    // Null lyrics give an empty array rather than null, so "lyrics" has the same JSON type for
    // every song.
    if (lyrics == nullptr) return out;
    for (const auto& group : lyrics->groups) {
        Json::Value g;
        g["groupId"] = group->groupId;
        g["syllables"] = Json::Value(Json::arrayValue);
        for (const auto& syllable : group->syllables) {
            Json::Value s;
            s["tick"] = syllable->tick;
            s["endTick"] = syllable->endTick;
            Json::Value flags;
            // One flags variable serves both layers. LyricTextJson overwrites it on each call,
            // with null when there is no record, so the value of layer 1 cannot carry over into
            // "flags3".
            s["text1"] = LyricTextJson(*lyrics, syllable, group->groupId, 1, &flags);
            s["flags1"] = flags;
            s["text3"] = LyricTextJson(*lyrics, syllable, group->groupId, 3, &flags);
            s["flags3"] = flags;
            g["syllables"].append(s);
        }
        out.append(g);
    }
    return out;
}

void AddSongTexts(const ScoreData& song, const CKMidiData& loader, Json::Value& out) {
    out["title"] = OptionalText(song.title);
    out["subTitle"] = OptionalText(song.subTitle);
    out["firstTrackName"] = OptionalText(song.firstTrackName);
    out["maker"] = OptionalText(song.maker);
    out["composer"] = OptionalText(song.composer);
    out["singer"] = OptionalText(song.singer);
    out["tempoText"] = OptionalText(song.tempoText);
    out["songKind"] = song.songKind;
    out["extensionFound"] = loader.extensionFound;
    out["trackInfos"] = Json::Value(Json::arrayValue);
    for (const auto& info : song.trackInfos) {
        Json::Value t;
        t["index"] = info->index;
        t["port"] = info->port;
        t["channel"] = info->channel;
        t["name"] = OptionalText(info->name);
        t["flags"] = info->flags;
        out["trackInfos"].append(t);
    }
    out["lyrics"] = LyricsJson(song.lyrics.get());
}

bool DumpSongTexts(DumpContext& ctx) {
    // Having nothing to describe is not a failure: true lets the later steps run, whereas false
    // would stop the dump with exit status 1.
    if (!ctx.stream || !ctx.root["song"].isObject()) return true;
    CKMidiData loader;
    std::unique_ptr<ScoreData> song = loader.BuildScoreDataFromStream(ctx.stream.get(), 0);
    if (!song) return true;
    // The load romanizes the lyrics once the tracks are built; the dump shows that layer too.
    if (song->lyrics) song->lyrics->BuildRomanization();
    // The loader is passed along with the song because extensionFound is kept there and is read
    // after the build.
    AddSongTexts(*song, loader, ctx.root["song"]);
    return true;
}

// The variable exists for its initializer, which registers the step before main sorts and runs the
// steps.
const bool registered = [] {
    RegisterStep({kSongTextsStepOrder, DumpSongTexts});
    return true;
}();

}  // namespace
}  // namespace nxdump
