#include "tests/fuzz/print_pdf_entry.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/notarix_engine.h"
#include "notarix.h"
#include "quillon.h"
#include "quillon/text_measurer.h"
#include "tests/fuzz/fuzz_temp_file.h"
#include "tools/nxprint/print_job.h"

namespace {

// A song of more measures prints one of its first pages: the PDF writer's work on a long song
// repeats page after page, while pagination still runs over the whole song.
constexpr int kAllPagesMeasures = 200;
constexpr size_t kPagesToPick = 4;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "print fuzz contract broken: %s\n", what);
    std::abort();
}

// nxprint's print job with the printer's fonts for the page breaks loaded once per process:
// loading them takes longer than printing a small song. A long song prints the page that the
// input's size picks. Answers the page count.
int PrintJobOnce(nxprint::PrintJob job, size_t size) {
    static const quillon::PrintMeasurer* const measurer = new quillon::PrintMeasurer();
    (void)measurer;
    NX_SetCallback(&quillon::MeasureTextPdf);
    CNotarix* engine = notarix::Engine();
    if (engine == nullptr) return 0;
    // As in nxprint: the print lays the song out by itself, the screen layouts before it go unseen.
    engine->WaitScreenLayouts(true);
    if (!nxprint::LoadSong(job)) return 0;
    if (NX_GetPartCount() > kAllPagesMeasures) job.page = static_cast<int>(size % kPagesToPick);
    const std::optional<int> mode = nxprint::ShowStaves(job);
    if (!mode) return 0;
    Check(nxprint::ShownStaves().size() <= static_cast<size_t>(NX_GetVisibleTrackCnt()), "shown staves");
    nxprint::SetPrintDefaults(job);
    const int* a = nxprint::kPrintStyle;
    const std::u16string out(job.out.begin(), job.out.end());
    return QL_PrintToPDF(*mode, a[0], a[1], a[2], a[3], a[4], a[5], out.c_str(), job.page);
}

}  // namespace

int FuzzPrintPdf(const uint8_t* data, size_t size) {
    if (NX_Init() != 0) return 0;
    const FuzzTempFile song("nx_print.mid");
    const FuzzTempFile pdf("nx_print.pdf");
    if (!song.Write(data, size)) return 0;
    // Piano mode stays with the printer; every input sets its own.
    QL_SetPianoMode(false);
    nxprint::PrintJob job;
    job.in = song.path();
    job.out = pdf.path();
    // The input's size picks the staves and the mode, so the fuzzer reaches each.
    job.all = (size & 1) != 0;
    job.piano = (size & 2) != 0;
    const int pages = PrintJobOnce(job, size);
    // Piano mode stays with the engine too: the next input loads without it, as nxprint does.
    // Set before that load it would first build the derived tracks of this input's song.
    if (job.piano) NX_SetPianoMode(0);
    Check(pages >= 0 && NX_GetPartCount() >= 0, "page and measure counts");
    if (pages == 0) return 0;
    const std::string bytes = pdf.Read();
    Check(bytes.compare(0, 5, "%PDF-") == 0, "PDF header");
    Check(bytes.find("%%EOF", bytes.size() > 32 ? bytes.size() - 32 : 0) != std::string::npos, "PDF end");
    return 0;
}
