#include "tests/fuzz/screen_pages_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/notarix_engine.h"
#include "notarix.h"
#include "tests/fuzz/engine_interface_entry.h"
#include "tests/fuzz/fuzz_temp_file.h"

namespace {

constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 720;
constexpr int kDefaultViewMode = 3;
constexpr int kViewModeCount = 20;
// Pages of a long song draw alike: at most this many measures are visited, spread over the song
// from the first to the last.
constexpr size_t kVisitedMeasures = 8;

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "screen page fuzz contract broken: %s\n", what);
    std::abort();
}

// Half the size in width per code unit, the size in height: texts of every length lay out.
int MeasureByLength(const char16_t* text, int size, int, int, int* width, int* height) {
    int units = 0;
    while (text != nullptr && text[units] != 0 && units < 4096) ++units;
    if (width) *width = units * size / 2;
    if (height) *height = size;
    return 1;
}

void CopyList(int count, int list, std::vector<NoteItem>* records) {
    Check(count >= 0, "record count");
    if (count == 0) return;
    if (records->size() < static_cast<size_t>(count)) records->resize(static_cast<size_t>(count));
    NX_GetNoteItem(-count, records->data(), list);
    NX_GetNoteItem(count - 1, records->data(), list);
}

// Starts the engine when none runs, with the measurer and screen layouts on, and gives it the
// view size once per engine: it keeps the size from song to song, and resizing with a song loaded
// lays the previous input's song out again.
bool EngineReady() {
    static const CNotarix* sized = nullptr;
    if (NX_Init() != 0) return false;
    NX_SetCallback(&MeasureByLength);
    CNotarix* engine = notarix::Engine();
    if (engine == nullptr) return false;
    engine->WaitScreenLayouts(false);
    if (sized == engine) return true;
    // The load lays the song out for this view.
    NX_ResizeStaff(kViewWidth, kViewHeight);
    sized = engine;
    return true;
}

// Measures 0, then every step-th, and the last.
std::vector<size_t> VisitedMeasures(size_t count) {
    std::vector<size_t> visited;
    if (count == 0) return visited;
    const size_t step = std::max<size_t>((count + kVisitedMeasures - 2) / std::max<size_t>(kVisitedMeasures - 1, 1), 1);
    for (size_t i = 0; i < count; i += step) visited.push_back(i);
    if (visited.back() != count - 1) visited.push_back(count - 1);
    return visited;
}

}  // namespace

int FuzzScreenPages(const uint8_t* data, size_t size) {
    if (!EngineReady()) return 0;
    const FuzzTempFile song("nx_screen.mid");
    if (!song.Write(data, size)) return 0;
    const int loaded = NX_SetMidiFile(song.path16().c_str(), 3, false, -1);
    Check(loaded == 0 || loaded == 1, "load result");
    CheckSongAnswers();
    if (loaded != 1) return 0;
    // The input's size picks the view mode, so the fuzzer reaches every mode.
    const int mode = static_cast<int>(size % kViewModeCount);
    NX_SetStaffViewMode(mode, true);

    int parts = 0;
    const ScorePartInfo* infos = NX_GetScorePartInfos(&parts);
    Check(parts >= 0 && (parts == 0 || infos != nullptr), "measure list");
    // Drawing a page may rebuild the measure list; keep the times.
    std::vector<ScorePartInfo> measures(infos, infos + parts);
    std::vector<NoteItem> records;
    for (const size_t i : VisitedMeasures(measures.size())) {
        const ScorePartInfo& measure = measures[i];
        int x = 0, y = 0;
        const int drawn = NX_UpdateTime(measure.startTime, &x, &y);
        Check(drawn >= 0, "page record count");
        CopyList(NX_GetScorePage(), 0, &records);
        CopyList(NX_GetScoreWipe(), 1, &records);
        PageInfo page{};
        NX_GetPageInfo(&page);
        NX_TimeToPos(measure.endTime, &x, &y);
    }
    NX_UpdateTime(NX_GetTotalTime(), nullptr, nullptr);
    NX_SetStaffViewMode(kDefaultViewMode, false);
    return 0;
}
