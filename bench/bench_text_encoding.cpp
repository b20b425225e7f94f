// Song-text conversion cost: a load converts every lyric and credit text.
#include <benchmark/benchmark.h>

#include <string>

#include "midi/text_encoding.h"

// Times song-text conversion from EUC-KR to UTF-8 and back, over the same generated text. Three
// two-byte characters and a space repeat, so a size of 4 gives 7 bytes; the size counts these
// pieces, not bytes.
static std::string SongText(size_t syllables) {
    std::string text;
    for (size_t i = 0; i < syllables; ++i) text += (i % 4 == 3) ? " " : "\xBB\xE7";
    return text;
}

static void BM_ToUtf8ByCharset(benchmark::State& state) {
    std::string text = SongText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ToUtf8ByCharset(text, "euc-kr"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToUtf8ByCharset)->RangeMultiplier(8)->Range(4, 4096)->Complexity();

static void BM_FromUtf8ByCharset(benchmark::State& state) {
    // The UTF-8 input is prepared before the loop, so only the way back is timed.
    std::string utf8 = ToUtf8ByCharset(SongText(static_cast<size_t>(state.range(0))), "euc-kr");
    for (auto _ : state) benchmark::DoNotOptimize(FromUtf8ByCharset(utf8, "euc-kr"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FromUtf8ByCharset)->RangeMultiplier(8)->Range(4, 4096)->Complexity();
