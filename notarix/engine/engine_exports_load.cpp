// Loading, lyric lines, channel roles and key information through the C interface.
#include "engine/notarix_engine.h"
#include "notarix.h"

using notarix::EngineWithSong;
using notarix::EngineWithStaff;
using notarix::PagesEngineWithStaff;

extern "C" {

// Without a usable engine this answers 0, whereas the stream and event list loaders below answer
// -1; callers must not share one failure test.
NX_API int NX_SetMidiFile(const char16_t* path, int loadMode, bool withRecordTracks, int rapTrack) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->SetMidiFile(path, loadMode, withRecordTracks, rapTrack) : 0;
}

NX_API bool NX_HasRapTrack(const char16_t* path, int loadMode) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->HasRapTrack(path, loadMode) : false;
}

// The caller has no say in the rap track here: -1 is passed in its place.
NX_API int NX_SetMidiStream(CMidiStreamEx* stream, bool withRecordTracks) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->SetMidiStream(stream, withRecordTracks, -1) : -1;
}

NX_API int NX_SetMidiEventList(const void* eventList, int count) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->SetMidiEventList(eventList, count) : -1;
}

// Needs only the engine object, not a staff or song, so the reason can still be asked after a load
// that left no song.
NX_API int NX_GetLoadError(void) {
    const CNotarix* e = notarix::Engine();
    return e ? e->LastLoadProblem().code : NX_LOAD_NO_ENGINE;
}

NX_API const char* NX_GetLoadErrorText(void) {
    // Static, so the pointer returned without an engine stays valid after the call; the text is
    // built once, on the first call.
    static const std::string kNoEngine = LoadProblemText(LoadProblem::Of(NX_LOAD_NO_ENGINE));
    const CNotarix* e = notarix::Engine();
    return e ? e->LastLoadProblemText().c_str() : kNoEngine.c_str();
}

// Both outputs may be null. They are written even without an engine, then from a default
// LoadDamage.
NX_API int NX_GetLoadDamage(int* tracksRead, int* tracksNamed) {
    const CNotarix* e = notarix::Engine();
    const LoadDamage damage = e ? e->LastLoadDamage() : LoadDamage{};
    if (tracksRead != nullptr) *tracksRead = damage.tracksRead;
    if (tracksNamed != nullptr) *tracksNamed = damage.tracksNamed;
    return damage.damaged ? 1 : 0;
}

NX_API bool NX_WriteReadSong(const char16_t* path) {
    CNotarix* e = notarix::Engine();
    return e != nullptr && e->WriteReadSong(path);
}

NX_API int NX_HasRap1Track(void) {
    CNotarix* e = notarix::Engine();
    return e ? e->HasRap1Track() : 0;
}

NX_API bool NX_IsEtudeMIDI(void) {
    CNotarix* e = notarix::Engine();
    return e ? e->IsEtudeMIDI() : false;
}

// Without an engine the count is not written, so the returned pointer has to be checked before the
// count is used.
NX_API LyricLineInfo** NX_GetLyricInfos(int* count, int mode) {
    CNotarix* e = notarix::Engine();
    return e ? e->GetLyricInfos(count, mode) : nullptr;
}

NX_API int NX_GetLyricCount(int mode) {
    CNotarix* e = notarix::Engine();
    return e ? e->GetLyricCount(mode) : -1;
}

NX_API int NX_GetLyricLine(int index, LyricLineInfo* out, int mode) {
    CNotarix* e = notarix::Engine();
    return e ? e->GetLyricLine(index, out, mode) : -1;
}

// Hands out only the channel of each role, not its port or slot. Port 0 channel 2 and port 1
// channel 2 are different records (2 and 18), yet both are reported as 2. Without an engine no
// output is touched.
NX_API void NX_GetChannelInfos(int* melody, int* second, int* drum, int* altStaff, int* guitarTab,
                               int* ukuleleTab) {
    CNotarix* e = notarix::Engine();
    if (e == nullptr) return;
    const SongInfoRecord& info = e->SongInfo();
    if (melody) *melody = info.melody.channel;
    if (second) *second = info.second.channel;
    if (drum) *drum = info.drum.channel;
    if (altStaff) *altStaff = info.altStaff.channel;
    if (guitarTab) *guitarTab = info.guitarTab.channel;
    if (ukuleleTab) *ukuleleTab = info.ukuleleTab.channel;
}

NX_API void NX_SetMelodyChannelManual(int channel) {
    if (CNotarix* e = notarix::Engine()) e->SetMelodyChannelManual(channel);
}

NX_API void NX_SetBalanceKeyManual(int mode, int songKey, int maleKey, int femaleKey) {
    if (CNotarix* e = notarix::Engine()) e->SetBalanceKeyManual(mode, songKey, maleKey, femaleKey);
}

// Gives the male and female differences, while NX_GetBallanceInfo gives the keys themselves from
// the same Keys(). Both need a loaded song; on false the outputs keep their old values.
NX_API bool NX_GetGenderDeltaKey(int* maleDelta, int* femaleDelta) {
    CNotarix* e = EngineWithSong();
    if (e == nullptr) return false;
    if (maleDelta) *maleDelta = e->Keys().maleDelta;
    if (femaleDelta) *femaleDelta = e->Keys().femaleDelta;
    return true;
}

NX_API bool NX_GetBallanceInfo(int* mode, int* songKey, int* maleKey, int* femaleKey) {
    CNotarix* e = EngineWithSong();
    if (e == nullptr) return false;
    if (mode) *mode = e->Keys().mode;
    if (songKey) *songKey = e->Keys().songKey;
    if (maleKey) *maleKey = e->Keys().maleKey;
    if (femaleKey) *femaleKey = e->Keys().femaleKey;
    return true;
}

}  // extern "C"

extern "C" {

// -1 tells a missing staff apart from a staff that shows no tracks.
NX_API int NX_GetVisibleTrackCnt(void) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->Staff()->VisibleTrackCount(false) : -1;
}

// -1 also covers an index with no visible track, and the name is then left unwritten. Otherwise
// the answer is the percussion or tab constant, or the clef of the track.
NX_API int NX_GetShownStaff(int index, char* name, int nameSize) {
    CNotarix* e = PagesEngineWithStaff();
    return e ? e->ShownStaff(index, name, nameSize) : -1;
}

}  // extern "C"
