/*
 * Loads one song into the engine, chooses the staves to show, applies the print settings and
 * writes the PDF, gathering the outcome in a PrintResult. RunPrintJob runs these stages in order,
 * and a failed load or a refused --all ends the job before anything is printed. The helpers pass
 * little to each other: the song and its view live in the engine behind the NX_ calls, so their
 * order matters. The caller brackets the job with NX_Init and NX_Terminate.
 */
#include "tools/nxprint/print_job.h"

#include "engine/notarix_engine.h"
#include "midi/text_encoding.h"
#include "notarix.h"
#include "quillon.h"
#include "quillon/print_files.h"
#include "quillon/text_measurer.h"

namespace nxprint {
namespace {

// The main program's load mode, print layout and print defaults.
constexpr int kLoadMode = 3;
constexpr int kPrintChordSize = 2;
constexpr int kPrintLyricSize = 4;
constexpr int kMarginTop = 50, kMarginBottom = 50, kMarginLeft = 98, kMarginRight = 80;
constexpr int kDefaultViewMode = 3;
constexpr int kTreble = 1, kBass = 4, kLowBass = 5;
// Rows of the engine's credit labels.
constexpr int kKorean = 0, kEnglish = 1, kChinese = 2, kJapanese = 3;

}  // namespace

// The first name that is set and not empty wins. With LC_ALL empty and LC_MESSAGES "ja_JP.UTF-8",
// the latter is returned and LANG is not looked at.
std::string MessageLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* name : {lcAll, lcMessages, lang})
        if (name != nullptr && name[0] != 0) return name;
    return {};
}

int LyricLanguage(const std::string& locale) {
    // Cuts the locale at its first separator: "ko_KR.UTF-8" gives "ko". Without a separator the
    // whole name is kept, so "C" and an empty locale both fall through to English.
    const std::string code = locale.substr(0, locale.find_first_of("_.@"));
    if (code == "ko") return kKorean;
    if (code == "zh") return kChinese;
    if (code == "ja") return kJapanese;
    return kEnglish;
}

bool LoadSong(const PrintJob& job) {
    // The print lays the song out on pages by itself; the screen layouts from the load on go unseen.
    if (CNotarix* engine = notarix::Engine()) engine->WaitScreenLayouts(true);
    const std::u16string in = Utf8ToUtf16String(job.in.c_str());
    return NX_SetMidiFile(in.c_str(), kLoadMode, false, -1) != 0;
}

std::optional<int> ShowStaves(const PrintJob& job) {
    // The optional is tested, not its number, so view mode 0 also takes this branch.
    if (job.viewMode) {
        NX_SetStaffViewMode(*job.viewMode, false);
        return *job.viewMode;
    }
    if (job.all) {
        // An empty result means refusal, which RunPrintJob turns into a message; there is no
        // fallback to another view, unlike for the piano staves below.
        if (!NX_SetStaffViewMode(NX_VIEW_NOTE_TRACKS, false)) return std::nullopt;
        return NX_VIEW_NOTE_TRACKS;
    }
    // The piano staves, or the song's default view where it has no note track.
    if (NX_SetStaffViewMode(NX_VIEW_PIANO_STAVES, false)) return NX_VIEW_PIANO_STAVES;
    return kDefaultViewMode;
}

std::vector<ShownStaff> ShownStaves() {
    std::vector<ShownStaff> staves;
    const int shown = NX_GetVisibleTrackCnt();
    for (int i = 0; i < shown; ++i) {
        char name[256];
        const int clef = NX_GetShownStaff(i, name, sizeof name);
        // A negative answer gives no staff to report, so the list can be shorter than the visible
        // track count.
        if (clef < 0) continue;
        ShownStaff s;
        s.name = name;
        if (clef == NX_STAFF_PERCUSSION) s.clef = "percussion";
        else if (clef == NX_STAFF_TAB) s.clef = "tab";
        else if (clef == kTreble) s.clef = "treble";
        else if (clef == kBass) s.clef = "bass";
        else if (clef == kLowBass) s.clef = "low bass";
        else s.clef = "clef " + std::to_string(clef);
        staves.push_back(s);
    }
    return staves;
}

void SetPrintDefaults(const PrintJob& job) {
    NX_SetPrintFontSize(kPrintChordSize, kPrintLyricSize);
    NX_SetPrintMargin(kMarginTop, kMarginBottom, kMarginLeft, kMarginRight);
    if (job.piano) NX_SetPianoMode(1);
    QL_SetPianoMode(job.piano);
    NX_SetLyricLang(LyricLanguage(job.locale));
}

PrintResult RunPrintJob(const PrintJob& job) {
    PrintResult result;
    const std::u16string out = Utf8ToUtf16String(job.out.c_str());
    if (!LoadSong(job)) {
        result.loadError = NX_GetLoadErrorText();
        return result;
    }
    result.loaded = true;
    int tracksRead = 0;
    int tracksNamed = 0;
    // Damage does not stop the job: the counts are kept for the caller's warning, and what was
    // read is printed.
    if (NX_GetLoadDamage(&tracksRead, &tracksNamed) == 1) {
        result.damagedTracksRead = tracksRead;
        result.damagedTracksNamed = tracksNamed;
    }
    const std::optional<int> shown = ShowStaves(job);
    if (!shown) {
        result.refused = "--all prints every track that has notes on a staff of its own, at most " +
                         std::to_string(NX_MAX_SHOWN_STAVES) + ", and this song has none or more";
        return result;
    }
    const int mode = *shown;
    // The key control, as the program sets it after the song opens.
    if (job.keyShift != 0) {
        // The shift is set before the key is read, so result.key is the key after transposing. The
        // minor flag is required by the call but not reported.
        NX_SetTransposeTone(job.keyShift);
        int minor = 0;
        NX_GetKeySignatureAt(0, &result.key, &minor);
    }
    result.staves = ShownStaves();
    SetPrintDefaults(job);
    {
        // Page breaks are measured with the printer's fonts, as the pages are drawn.
        const quillon::PrintMeasurer measurer;
        const int* a = kPrintStyle;
        // An empty lyrics file still takes the first call, because the optional is set. The
        // measurer above must live until the print returns, and the inner block ends it right
        // after.
        result.pages = job.lyrics ? QL_PrintToPDF1(mode, a[0], a[1], a[2], a[3], a[4], a[5], out.c_str(), job.page,
                                                   0, 0, job.lyrics->c_str(), true)
                                  : QL_PrintToPDF(mode, a[0], a[1], a[2], a[3], a[4], a[5], out.c_str(), job.page);
    }
    // The error text is fetched only when no page came out. It may be empty, which the caller
    // reports as a song without a print page.
    if (result.pages == 0) result.writeError = quillon::LastPrintError();
    result.measures = NX_GetPartCount();
    result.totalMs = NX_GetTotalTime();
    return result;
}

}  // namespace nxprint
