// The score view over the real engine: a forced redraw of a dense page (records fetched and
// painted into the page image) and a time update inside a page (only the image copy and the
// cursor).
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/app_globals.h"
#include "shell/pstmgr.h"
#include "tests/support/piano_song.h"
#include "views/score_song.h"
#include "views/staff_view.h"

namespace {

// Measures drawing in a score view owned by a single manager that main creates and the benchmarks
// reach through this non-owning pointer. Each benchmark writes a generated song into the temporary
// application folder, opens it in the shared view and then draws repeatedly. The folder and the
// pointer must therefore be set before the benchmarks run.
PstMgr* g_mgr = nullptr;

std::string writeSong(const std::string& dir, int measures) {
    const std::string path = dir + "/piano_" + std::to_string(measures) + ".mid";
    const std::vector<uint8_t> bytes = testsupport::BuildPianoSong(measures);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is used.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

StaffView& openSong(const std::string& path) {
    StaffView& view = *g_mgr->staffView();
    view.setViewSize(1262, 695);
    openSongInView(view, nullptr, QString::fromStdString(path), nullptr);
    // The view outlives each benchmark, so its process state is reset after every opening.
    StaffView::resetProcessState();
    return view;
}

void ForcedPageDraw(benchmark::State& state) {
    StaffView& view = openSong(writeSong(appFolderPath.toStdString(), 40));
    // The time never changes, so the true argument is what asks for a full redraw in every
    // iteration.
    for (auto _ : state) view.drawPage(1000, true);
    state.counters["records"] = view.pageRecordCount();
}
BENCHMARK(ForcedPageDraw)->Unit(benchmark::kMicrosecond);

void UpdateWithinPage(benchmark::State& state) {
    StaffView& view = openSong(writeSong(appFolderPath.toStdString(), 40));
    int t = 100;
    for (auto _ : state) {
        view.drawPage(t, false);
        view.drawPlayNotes(true);
        // The time goes from 100 to 1900 in steps of 50 and wraps, giving 37 positions within the
        // page.
        t = t >= 1900 ? 100 : t + 50;
    }
}
BENCHMARK(UpdateWithinPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this must be
    // set first for the run to need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    appFolderPath = home.path();
    primaryScreenSize = QSize(1920, 1080);
    // Declared last, the manager is destroyed first, while the application and the temporary
    // folder still exist.
    auto mgr = std::make_unique<PstMgr>();
    g_mgr = mgr.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
