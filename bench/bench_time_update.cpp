// One time report of the playing engine, as the manager handles it: the score page redrawn at
// every report, or only at beat onsets (beat ticks on, reports inside one beat), on the demo
// song and on a 200-measure piano song. Reports come every 20 ms.
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/app_globals.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "tests/support/piano_song.h"
#include "views/staff_setting.h"
#include "views/staff_view.h"

namespace {

PstMgr* g_mgr = nullptr;

std::string songPath(int measures) {
    if (measures == 0) return DEMO_SONG;
    const std::string path = appFolderPath.toStdString() + "/piano_" + std::to_string(measures) + ".mid";
    const std::vector<uint8_t> bytes = testsupport::BuildPianoSong(measures);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Opens the song and starts playing it on the null back end, whose clock stands still.
void playSong(int measures, bool beatTicks) {
    if (g_mgr->isPlaying()) g_mgr->playPause();
    // The score item's size in a 1440 x 900 window.
    g_mgr->staffView()->setViewSize(1262, 695);
    g_mgr->onMidiFileOpen(QString::fromStdString(songPath(measures)));
    SQT_WaitIdle();
    QCoreApplication::processEvents();
    g_mgr->enableCountIn(false);
    g_mgr->enableTick(beatTicks);
    g_mgr->setTickType(0);
    g_mgr->playPause();
}

// state.range(0): 0 the demo song, else a piano song of that many measures.
void TimeUpdateWithPageRedraw(benchmark::State& state) {
    playSong(static_cast<int>(state.range(0)), false);
    int t = 1000;
    for (auto _ : state) {
        g_mgr->timeUpdate(0, t);
        t = t >= 1480 ? 1000 : t + 20;
    }
}
BENCHMARK(TimeUpdateWithPageRedraw)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

void TimeUpdateWithinABeat(benchmark::State& state) {
    playSong(static_cast<int>(state.range(0)), true);
    g_mgr->timeUpdate(0, 1000);
    int t = 1020;
    for (auto _ : state) {
        g_mgr->timeUpdate(0, t);
        t = t >= 1480 ? 1020 : t + 20;
    }
}
BENCHMARK(TimeUpdateWithinABeat)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SONTEQ_DRIVER", "null");
    SQT_UseNullBackend();
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("LUMETTO_HOME", home.path().toUtf8());
    appFolderPath = home.path();
    primaryScreenSize = QSize(1920, 1080);
    auto mgr = std::make_unique<PstMgr>();
    g_mgr = mgr.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (mgr->isPlaying()) mgr->playPause();
    return 0;
}
