// Wiring check for the benchmark build: the cost of the engine-free setters.
#include <benchmark/benchmark.h>

#include "notarix.h"

static void BM_SetMaxPartCnt(benchmark::State& state) {
    int n = 1;
    for (auto _ : state) {
        NX_SetMaxPartCnt(n);
        n = n % 9 + 1;
    }
}
BENCHMARK(BM_SetMaxPartCnt);
