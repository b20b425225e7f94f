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
// A view mode outside the engine's table prints the tracks shown before.
constexpr int kKeepShownTracks = -1;

}  // namespace

bool LoadSong(const PrintJob& job) {
    // The print lays the song out on pages by itself; the screen layouts from the load on go unseen.
    if (CNotarix* engine = notarix::Engine()) engine->WaitScreenLayouts(true);
    const std::u16string in = Utf8ToUtf16String(job.in.c_str());
    return NX_SetMidiFile(in.c_str(), kLoadMode, false, -1) != 0;
}

int ShowStaves(const PrintJob& job, const CNotarix& engine) {
    if (job.viewMode) {
        NX_SetStaffViewMode(*job.viewMode, false);
        return *job.viewMode;
    }
    const StaffPlan plan = job.all ? AllNoteTracks(engine) : PianoStaves(engine);
    if (plan.tracks.empty()) return kDefaultViewMode;
    NX_SetVisibleTracks(plan.tracks.data(), plan.clefs.data(), static_cast<int>(plan.tracks.size()));
    return kKeepShownTracks;
}

void SetPrintDefaults(const PrintJob& job) {
    NX_SetPrintFontSize(kPrintChordSize, kPrintLyricSize);
    NX_SetPrintMargin(kMarginTop, kMarginBottom, kMarginLeft, kMarginRight);
    if (job.piano) NX_SetPianoMode(1);
    QL_SetPianoMode(job.piano);
}

PrintResult RunPrintJob(const PrintJob& job) {
    PrintResult result;
    const std::u16string out = Utf8ToUtf16String(job.out.c_str());
    CNotarix* engine = notarix::Engine();
    if (!LoadSong(job)) {
        result.loadError = NX_GetLoadErrorText();
        return result;
    }
    result.loaded = true;
    if (engine == nullptr) return result;
    const int mode = ShowStaves(job, *engine);
    result.staves = ShownStaves(*engine);
    SetPrintDefaults(job);
    {
        // Page breaks are measured with the printer's fonts, as the pages are drawn.
        const quillon::PrintMeasurer measurer;
        const int* a = kPrintStyle;
        result.pages = job.lyrics ? QL_PrintToPDF1(mode, a[0], a[1], a[2], a[3], a[4], a[5], out.c_str(), job.page,
                                                   0, 0, job.lyrics->c_str(), true)
                                  : QL_PrintToPDF(mode, a[0], a[1], a[2], a[3], a[4], a[5], out.c_str(), job.page);
    }
    if (result.pages == 0) result.writeError = quillon::LastPrintError();
    result.measures = NX_GetPartCount();
    result.totalMs = NX_GetTotalTime();
    return result;
}

}  // namespace nxprint
