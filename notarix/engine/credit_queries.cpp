// Title and credit texts of the loaded song as the interface hands them out.
#include "engine/notarix_engine.h"
#include "notarix.h"

namespace {

// Absent text gives null and leaves the length unwritten. Otherwise the pointer leads into the
// song's own string, so it holds only until that text changes or the song goes; the length is in
// bytes, without the closing zero.
const char* Hand(const std::optional<std::string>& text, int* length) {
    if (!text) return nullptr;
    if (length) *length = static_cast<int>(text->size());
    return text->c_str();
}

// Folds a missing song and missing score data into one null, so callers need a single check.
ScoreData* SongData() {
    CNotarix* e = notarix::EngineWithSong();
    return e && e->Staff()->scoreData ? e->Staff()->scoreData.get() : nullptr;
}

}  // namespace

namespace notarix {

// Title states 0 and 1 take the first present of title, second title and third title text;
// higher states show none.
const std::optional<std::string>* ShownTitle(const ScoreData& song) {
    if (song.format != 0 && song.format != 1) return nullptr;
    // Presence decides, not content: a title that is present but empty wins over a filled second
    // title.
    for (const auto* text : {&song.title, &song.subTitle, &song.firstTrackName}) {
        if (text->has_value()) return text;
    }
    return nullptr;
}

}  // namespace notarix

extern "C" {

NX_API const char* NX_GetMidiTitle(int* length) {
    ScoreData* song = SongData();
    if (song == nullptr) return nullptr;
    const std::optional<std::string>* title = notarix::ShownTitle(*song);
    return title ? Hand(*title, length) : nullptr;
}

NX_API const char* NX_GetSingerName(int* length) {
    ScoreData* song = SongData();
    return song ? Hand(song->singer, length) : nullptr;
}

NX_API const char* NX_GetMakerName(int* length) {
    ScoreData* song = SongData();
    return song ? Hand(song->maker, length) : nullptr;
}

NX_API const char* NX_GetComposerName(int* length) {
    ScoreData* song = SongData();
    return song ? Hand(song->composer, length) : nullptr;
}

NX_API const char* NX_GetTempoSig(int* length) {
    ScoreData* song = SongData();
    return song ? Hand(song->tempoText, length) : nullptr;
}

NX_API void NX_SetMidiTitle(const char* text) {
    if (ScoreData* song = SongData()) {
        // Null removes the title, so ShownTitle falls through to the next text, while "" stays as
        // a present, empty title. The format is left alone: with format 2 the new title is stored
        // but NX_GetMidiTitle still gives null.
        if (text) {
            song->title = std::string(text);
        } else {
            song->title.reset();
        }
    }
}

NX_API void NX_SetSingerName(const char* text) {
    if (ScoreData* song = SongData()) song->SetSingerName(text);
}

NX_API void NX_SetMakerName(const char* text) {
    if (ScoreData* song = SongData()) song->SetMakerName(text);
}

NX_API void NX_SetComposerName(const char* text) {
    if (ScoreData* song = SongData()) song->SetComposerName(text);
}

}  // extern "C"
