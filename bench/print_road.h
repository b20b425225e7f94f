// The nxprint print road as a benchmark loop, shared by the print benchmarks.
#ifndef BENCH_PRINT_ROAD_H
#define BENCH_PRINT_ROAD_H

#include <benchmark/benchmark.h>

#include <string>

#include "notarix.h"
#include "tools/nxprint/print_job.h"

namespace bench {

// Each iteration starts the engine, loads the song, lays it out and prints every page to the
// PDF file, as nxprint does; sets the counters "pages" and "measures" and answers the last
// result. Marks the run failed when no page was printed.
inline nxprint::PrintResult RunPrintRoad(benchmark::State& state, const std::string& song, const std::string& pdf) {
    nxprint::PrintJob job;
    job.in = song;
    job.out = pdf;
    nxprint::PrintResult result;
    for (auto _ : state) {
        NX_Init();
        result = nxprint::RunPrintJob(job);
        NX_Terminate();
    }
    if (result.pages == 0) state.SkipWithError("no pages printed");
    state.counters["pages"] = result.pages;
    state.counters["measures"] = result.measures;
    return result;
}

}  // namespace bench

#endif
