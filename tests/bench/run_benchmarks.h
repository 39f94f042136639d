#pragma once
// The end of every benchmark program's main: the library's own flags, then the benchmarks.
#include <benchmark/benchmark.h>

inline int runBenchmarks(int &argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
