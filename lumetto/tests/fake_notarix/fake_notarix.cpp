/*
 * Answers the score library's C calls from one shared State that a test fills beforehand, and
 * writes many of the calls as text to a list in that State. Tests search the list by prefix to see
 * what the program asked for. A reset replaces answers and list together, so it has to come before
 * a test sets up its answers. Some queries leave no entry, so their absence from the list proves
 * nothing. No lock guards the State, so calls from several threads must not overlap.
 */
#include "fake_notarix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fakenx {

// Built on first use and kept at one address, so references to it stay good across a reset.
State& state() {
    static State s;
    return s;
}

// Assigns over the same object. Pointers handed out earlier into its vectors or title must not be
// used afterwards.
void reset() { state() = State(); }

// Matches by prefix: "NX_SetStaff" counts NX_SetStaffViewMode and NX_SetStaffStyle alike. Include
// the opening bracket to pin the name, and the closing one to pin the arguments as well.
int count(const std::string& prefix) {
    int n = 0;
    for (const std::string& call : state().calls)
        if (call.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// Searches from the newest call back and gives an empty string when nothing matches.
std::string last(const std::string& prefix) {
    const auto& calls = state().calls;
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    return {};
}

// Replaces the measures with equal ones at a constant tempo, 480 ticks to the beat. With
// clocksPerSecond at 960, four beats are 1920 ticks, so measures start at 0, 2000, 4000 ms. The
// rate is read here, so it must be set, and not zero, before this call.
void setMeasures(int measures, int beats) {
    State& s = state();
    s.measures.clear();
    const int ticks = beats * 480;
    for (int m = 0; m < measures; ++m) {
        ScorePartInfo info{};
        // Worked out from the measure number rather than by adding rounded lengths, so each end
        // equals the next start and rounding does not pile up. At 700 clocks per second and 1920
        // ticks the starts are 0, 2742 and 5485. 1000LL keeps the product in 64 bits.
        info.startTime = static_cast<int>(1000LL * m * ticks / s.clocksPerSecond);
        info.endTime = static_cast<int>(1000LL * (m + 1) * ticks / s.clocksPerSecond);
        info.lengthTicks = ticks;
        info.beatsPerMeasure = beats;
        info.beatUnit = 4;
        s.measures.push_back(info);
    }
}

// Fields not set here, including the further x and y entries, stay zero.
NoteItem record(int kind, int x, int y) {
    NoteItem r{};
    r.kind = kind;
    r.x[0] = x;
    r.y[0] = y;
    r.size = 20;
    return r;
}

}  // namespace fakenx

namespace {

// Builds text such as "NX_ResizeStaff(800, 600)". The separator is empty for the first argument
// and a comma from then on; bools come out as 1 or 0. Tests compare this text, so a change of
// format breaks them.
template <typename... Args>
void log(const char* name, Args... args) {
    std::ostringstream out;
    out << name << '(';
    // With no arguments the fold below expands to nothing and the separator goes unused.
    [[maybe_unused]] const char* separator = "";
    ((out << separator << args, separator = ", "), ...);
    out << ')';
    fakenx::state().calls.push_back(out.str());
}

// Null gives an empty string. Units of 128 and above become '?', so a path that a function here
// really opens has to be plain ASCII.
std::string narrow(const char16_t* text) {
    std::string out;
    for (int i = 0; text != nullptr && text[i] != 0; ++i) out.push_back(text[i] < 128 ? static_cast<char>(text[i]) : '?');
    return out;
}

}  // namespace

extern "C" {

int NX_SetFontPath(const char16_t* dir) { log("NX_SetFontPath", narrow(dir)); return 0; }
int NX_Init(void) { log("NX_Init"); return 0; }
void NX_Terminate(void) { log("NX_Terminate"); }
// Returns the callback that was set before, which lets the caller put it back. The log entry holds
// no pointer value.
TextMeasureCallback NX_SetCallback(TextMeasureCallback fn) {
    log("NX_SetCallback");
    TextMeasureCallback previous = fakenx::state().callback;
    fakenx::state().callback = fn;
    return previous;
}
void NX_SetMaxPartCnt(int count) { log("NX_SetMaxPartCnt", count); }
void NX_SetLyricLang(int lang) { log("NX_SetLyricLang", lang); }
void NX_SetLastSleepPartDelete(bool on) { log("NX_SetLastSleepPartDelete", on); }
void NX_SetPianoMode(int mode) { log("NX_SetPianoMode", mode); }
void NX_SetSleepPartDelInPrint(bool on) { log("NX_SetSleepPartDelInPrint", on); }
// The path is logged but not opened: measures, notes and keys come from the State whatever file is
// named.
int NX_SetMidiFile(const char16_t* path, int loadMode, bool withRecordTracks, int rapTrack) {
    log("NX_SetMidiFile", narrow(path), loadMode, withRecordTracks, rapTrack);
    return fakenx::state().midiFileResult;
}
int NX_GetLoadError(void) { log("NX_GetLoadError"); return fakenx::state().loadError; }
// Both counts are written whether or not the song is marked damaged; the return value alone tells
// that.
int NX_GetLoadDamage(int* tracksRead, int* tracksNamed) {
    log("NX_GetLoadDamage");
    const fakenx::State& s = fakenx::state();
    if (tracksRead != nullptr) *tracksRead = s.tracksRead;
    if (tracksNamed != nullptr) *tracksNamed = s.tracksNamed;
    return s.damaged ? 1 : 0;
}
// Copies the file named by readCopySource. With no source set it fails before creating anything.
bool NX_WriteReadSong(const char16_t* path) {
    log("NX_WriteReadSong", narrow(path));
    const std::string& source = fakenx::state().readCopySource;
    if (source.empty()) return false;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(narrow(path), std::ios::binary | std::ios::trunc);
    // Inserting no characters sets the stream's fail bit, so an empty or unreadable source returns
    // false, though the target has by then been created or truncated.
    out << in.rdbuf();
    return static_cast<bool>(out);
}
const char* NX_GetLoadErrorText(void) { log("NX_GetLoadErrorText"); return ""; }
int NX_HasRap1Track(void) { log("NX_HasRap1Track"); return fakenx::state().hasRap1 ? 1 : 0; }
int NX_ResizeStaff(int width, int height) { log("NX_ResizeStaff", width, height); return 1; }
bool NX_SetStaffViewMode(int mode, bool relayout) {
    log("NX_SetStaffViewMode", mode, relayout);
    return fakenx::state().viewModeAccepted;
}
void NX_Set8vaShow(bool on) { log("NX_Set8vaShow", on); }
void NX_SetBallanceNote(bool on) { log("NX_SetBallanceNote", on); }
void NX_SetStaffStyle(int first, int second) { log("NX_SetStaffStyle", first, second); }
void NX_SetIncreaseFont(int a, int b, int c) { log("NX_SetIncreaseFont", a, b, c); }
void NX_SetMaxHeight(int height) { log("NX_SetMaxHeight", height); }
void NX_ShowAllPartNo(int on) { log("NX_ShowAllPartNo", on); }
int NX_SetLyricFont(const char16_t* face) { log("NX_SetLyricFont", narrow(face)); return 1; }
int NX_SetCodeFont(const char16_t* face) { log("NX_SetCodeFont", narrow(face)); return 1; }
void NX_SetIncreaseFinger(int steps) { log("NX_SetIncreaseFinger", steps); }
void NX_SetIncreaseDynMark(int steps) { log("NX_SetIncreaseDynMark", steps); }
void NX_SetIncreaseInfo(int steps) { log("NX_SetIncreaseInfo", steps); }

// The cursor is the same for every time. While pageChanged is set, each call returns the page's
// record count again, since nothing here clears the flag.
int NX_UpdateTime(int timeMs, int* x, int* y) {
    log("NX_UpdateTime", timeMs);
    const fakenx::State& s = fakenx::state();
    if (x) *x = s.cursorX;
    if (y) *y = s.cursorY;
    return s.pageChanged ? static_cast<int>(s.page.size()) : 0;
}
int NX_GetScorePage(void) { log("NX_GetScorePage"); return static_cast<int>(fakenx::state().page.size()); }
// A negative index asks for a batch: -2 copies the first two records, and -10 on a page of three
// copies three and returns 3. Zero or a positive index returns 0. The buffer must hold as many
// records as were asked for.
int NX_GetNoteItem(int index, NoteItem* out, int list) {
    log("NX_GetNoteItem", index, list);
    const auto& page = fakenx::state().page;
    if (index >= 0 || out == nullptr) return 0;
    const size_t n = std::min(page.size(), static_cast<size_t>(-index));
    if (n > 0) std::memcpy(out, page.data(), n * sizeof(NoteItem));
    return static_cast<int>(n);
}
void NX_GetFontInfo(FontInfo* out) {
    log("NX_GetFontInfo");
    if (out) *out = fakenx::state().fontInfo;
}
int NX_GetFontInfoStrs(int which, char* name, int nameSize, char* path, int pathSize) {
    log("NX_GetFontInfoStrs", which);
    // Keep ten entries, as the range check below lets 0 to 9 through.
    const char* faces[10] = {"notation", "Batang", "MS Gothic", "Malgun Gothic", "Gulim",
                             "NanumGothic", "NanumGothic", "MS Gothic", "Times New Roman", "Times New Roman"};
    if (name == nullptr || which < 0 || which > 9) return 0;
    if (nameSize > 0) std::snprintf(name, static_cast<size_t>(nameSize), "%s", faces[which]);
    if (path != nullptr && pathSize > 0) path[0] = '\0';
    return 1;
}
int NX_GetSliderHeight(void) { log("NX_GetSliderHeight"); return fakenx::state().sliderHeight; }
// Reports that no notes are playing: a count of 0 and a null list. The two unnamed outputs are
// left untouched.
const int* NX_GetPlayNoteList(int timeMs, int* count, int*, PlayNoteInfo*) {
    log("NX_GetPlayNoteList", timeMs);
    if (count) *count = 0;
    return nullptr;
}
int NX_GetFirstTrackPosY(int*) { log("NX_GetFirstTrackPosY"); return fakenx::state().firstTrackY; }
int NX_GetStavesSpace(void) { log("NX_GetStavesSpace"); return fakenx::state().stavesSpace; }
int NX_GetVisibleTrackCnt(void) { log("NX_GetVisibleTrackCnt"); return fakenx::state().visibleTracks; }
// Unnamed treble staves; not logged, as only the drive state asks.
int NX_GetShownStaff(int index, char* name, int nameSize) {
    if (index < 0 || index >= fakenx::state().visibleTracks) return -1;
    if (name != nullptr && nameSize > 0) name[0] = '\0';
    return 1;
}
bool NX_SetSaxTranspose(int mode, int part) { log("NX_SetSaxTranspose", mode, part); return true; }
bool NX_SetOctaveTranspose(int direction, int part) {
    log("NX_SetOctaveTranspose", direction, part);
    return fakenx::state().octaveAccepted;
}
bool NX_SetCapoTranspose(int capo) { log("NX_SetCapoTranspose", capo); return true; }
void NX_TimeToPos(int timeMs, int* x, int* y) {
    log("NX_TimeToPos", timeMs);
    if (x) *x = fakenx::state().posX;
    if (y) *y = fakenx::state().posY;
}
void NX_ClockToPos(int clock, int* x, int* y) {
    log("NX_ClockToPos", clock);
    if (x) *x = fakenx::state().posX;
    if (y) *y = fakenx::state().posY;
}
// Takes the last measure that has started, so the measures must be in time order. With starts 0,
// 2000 and 4000, time 2000 gives 1 and 9000 gives 2. With no measures, or before the first, it
// gives 0.
int NX_TimeToPartNo(int timeMs) {
    const auto& measures = fakenx::state().measures;
    int m = 0;
    for (size_t i = 0; i < measures.size(); ++i)
        if (measures[i].startTime <= timeMs) m = static_cast<int>(i);
    return m;
}
// A negative visibleParts means all measures are visible; 0 is a real answer.
int NX_GetVisiblePartCount(void) {
    const fakenx::State& s = fakenx::state();
    return s.visibleParts >= 0 ? s.visibleParts : static_cast<int>(s.measures.size());
}
// The product needs 64 bits: 3000000 ms at 960 clocks per second is already beyond a 32-bit int.
int NX_ConvertTimeToClock(int timeMs) {
    return static_cast<int>(static_cast<long long>(timeMs) * fakenx::state().clocksPerSecond / 1000);
}
// The end clock itself still converts; only later ticks give -1, and a negative songEndClock lifts
// the limit. Both conversions truncate, so a round trip can lose a tick: at 960, tick 1 becomes 1
// ms and then clock 0.
int NX_ConvertClockToTime(int tick) {
    if (fakenx::state().songEndClock >= 0 && tick > fakenx::state().songEndClock) return -1;
    return static_cast<int>(static_cast<long long>(tick) * 1000 / fakenx::state().clocksPerSecond);
}
// The array belongs to the State and lasts until the measures are set again or reset. Writing
// through it changes what later calls see.
ScorePartInfo* NX_GetScorePartInfos(int* count) {
    auto& measures = fakenx::state().measures;
    if (count) *count = static_cast<int>(measures.size());
    return measures.empty() ? nullptr : measures.data();
}
void NX_SetRtColors(uint32_t hit, uint32_t partial, uint32_t wrong) { log("NX_SetRtColors", hit, partial, wrong); }
int NX_GetRapStartTime(void) { return fakenx::state().rapStart; }
MidiMsgCallback NX_GetMidiMsgCbFunc(void) { return nullptr; }
int NX_StartRecording(bool keepTrack, int division) { log("NX_StartRecording", keepTrack, division); return 1; }
void NX_StopRecording(void) { log("NX_StopRecording"); }

}  // extern "C"

// keyboard and printing
extern "C" {

void NX_SetPrintFontSize(int printChordSize, int printLyricSize) {
    log("NX_SetPrintFontSize", printChordSize, printLyricSize);
}
void NX_SetPrintMargin(int top, int bottom, int left, int right) { log("NX_SetPrintMargin", top, bottom, left, right); }
void NX_NotifyNoteEvent(int hand, int key, bool on, int timeMs) { log("NX_NotifyNoteEvent", hand, key, on, timeMs); }
// The count is written only on success, so the caller must test the pointer first. Track numbers
// other than 0 and 1, and empty melodies, give null.
NoteTimeInfo* NX_GetNormalTrackNotes(int track, int* count) {
    log("NX_GetNormalTrackNotes", track);
    if (track < 0 || track > 1 || fakenx::state().melody[track].empty()) return nullptr;
    if (count != nullptr) *count = static_cast<int>(fakenx::state().melody[track].size());
    return fakenx::state().melody[track].data();
}

// The printer: a one-page PDF unless the state says it saves none.
int QL_PrintToPDF(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag, int value,
                  const char16_t* pdfPath, int page) {
    log("QL_PrintToPDF", mode, style1, style2, staffStyle1, staffStyle2, flag, value, narrow(pdfPath), page);
    // Leaves before the file is opened, so a print of no pages creates none, yet the call is in
    // the log.
    if (fakenx::state().printPages == 0) return 0;
    static const char kPdf[] =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    FILE* file = std::fopen(narrow(pdfPath).c_str(), "wb");
    if (file == nullptr) return 0;
    // One less than the array size, to leave out the terminating zero.
    std::fwrite(kPdf, 1, sizeof kPdf - 1, file);
    std::fclose(file);
    // The count comes from the State; the file holds one page whatever it says.
    return fakenx::state().printPages;
}

}  // extern "C"

// transport
extern "C" {

// Each semitone up adds seven fifths; keys are named with at most six flats or sharps.
namespace {
// The second modulo is for negative sums, since % keeps the sign. From key 0, one semitone down is
// -7, which becomes 5; one up is 7, which becomes -5. Results run from -5 to 6, so six flats come
// back as six sharps.
int movedKey(int key, int semitones) {
    const int fifths = ((key + 7 * semitones) % 12 + 12) % 12;
    return fifths > 6 ? fifths - 12 : fifths;
}
}  // namespace
// The tone replaces the previous one rather than adding to it, so 0 brings back the song's own
// key. NX_GetKeySignatureAt applies the stored tone too.
int NX_SetTransposeTone(int semitones) {
    log("NX_SetTransposeTone", semitones);
    fakenx::state().transposeTone = semitones;
    return movedKey(fakenx::state().songKey, semitones);
}
bool NX_GetKeySignatureAt(int timeMs, int* key, int* minor) {
    const fakenx::State& s = fakenx::state();
    const fakenx::State::KeyFrom* found = nullptr;
    // The first entry is taken whatever its time, so a time before it still gets a key; later ones
    // replace it once they have begun. The entries must be in time order.
    for (const auto& k : s.keySignatures)
        if (found == nullptr || k.timeMs <= timeMs) found = &k;
    if (found == nullptr) return false;
    if (key) *key = movedKey(found->key, s.transposeTone);
    if (minor) *minor = found->minor ? 1 : 0;
    return true;
}
// An empty title gives null and leaves the length unwritten. The text belongs to the State.
const char* NX_GetMidiTitle(int* length) {
    const std::string& title = fakenx::state().midiTitle;
    if (title.empty()) return nullptr;
    if (length) *length = static_cast<int>(title.size());
    return title.c_str();
}
// Null is logged as empty text, because a null char pointer must not be streamed. midiTitle stays
// as it was, so NX_GetMidiTitle does not return this text.
void NX_SetMidiTitle(const char* text) { log("NX_SetMidiTitle", text ? text : ""); }
void NX_SetComposerName(const char* text) { log("NX_SetComposerName", text ? text : ""); }
// The outputs are filled even when the result is false. The song key is given without the
// transposition.
bool NX_GetBallanceInfo(int* mode, int* songKey, int* maleKey, int* femaleKey) {
    const fakenx::State& s = fakenx::state();
    if (mode) *mode = s.minorKey ? 1 : 0;
    if (songKey) *songKey = s.songKey;
    if (maleKey) *maleKey = 0;
    if (femaleKey) *femaleKey = 0;
    return s.balanceKnown;
}
// The start of the next measure, or of the measure before the time; -1 when there is none.
int NX_GetMoveOnePart(int timeMs, bool next) {
    log("NX_GetMoveOnePart", timeMs, next);
    int found = -1;
    for (const ScorePartInfo& m : fakenx::state().measures) {
        if (next && m.startTime > timeMs) return m.startTime;
        if (!next && m.startTime < timeMs) found = m.startTime;
    }
    return found;
}

}  // extern "C"

// practice settings and practice run
extern "C" {

void NX_SetRtEditMode(int mode) { log("NX_SetRtEditMode", mode); }
void NX_SetRtOverWritePlayState(int state) { log("NX_SetRtOverWritePlayState", state); }
void NX_SetQuantizingUnit(int unit) { log("NX_SetQuantizingUnit", unit); }
void NX_SetDurationUnit(int unit) { log("NX_SetDurationUnit", unit); }
void NX_SetTimeForMatch(int value) { log("NX_SetTimeForMatch", value); }
void NX_SetDelayForMatch(int value) { log("NX_SetDelayForMatch", value); }
// Adds to the caller's numbers instead of setting them, so they must be initialised: 10 with a
// count of 8 becomes 18. The score is a separate State value, not worked out from the counts.
float NX_EvaluateRtScore1(int* total, int* correct, int* wrongPitch, int* wrongRhythm) {
    log("NX_EvaluateRtScore1");
    const fakenx::State& s = fakenx::state();
    if (total) *total += s.rtCounts[0];
    if (correct) *correct += s.rtCounts[1];
    if (wrongPitch) *wrongPitch += s.rtCounts[2];
    if (wrongRhythm) *wrongRhythm += s.rtCounts[3];
    return s.rtScore;
}
// Writes just the four letters that open a MIDI file, enough for a check that the file exists but
// not for playing it. With saveTrack off the call is logged and no file is made.
bool NX_SaveNewTrackToMIDI(const char16_t* path, bool variant) {
    log("NX_SaveNewTrackToMIDI", narrow(path), variant);
    if (!fakenx::state().saveTrack) return false;
    FILE* file = std::fopen(narrow(path).c_str(), "wb");
    if (file == nullptr) return false;
    std::fputs("MThd", file);
    std::fclose(file);
    return true;
}

}  // extern "C"
