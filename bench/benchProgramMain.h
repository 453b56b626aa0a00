// The main of a benchmark that times the program's own work in its process:
// the C library's allocator is set first, as the program's main sets it
// (large freed blocks kept for the next one), so that the benchmark pays
// for fresh pages where the program pays for them and no more.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/system/QWsysHeap.h"

// Call first thing in a benchmark's own main.
inline void benchLikeTheProgram() { qwsys::keepFreedMemoryForReuse(); }

#define QW_BENCH_PROGRAM_MAIN()                                                  \
    int main(int argc, char** argv) {                                            \
        benchLikeTheProgram();                                                   \
        ::benchmark::Initialize(&argc, argv);                                    \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;      \
        ::benchmark::RunSpecifiedBenchmarks();                                   \
        ::benchmark::Shutdown();                                                 \
        return 0;                                                                \
    }
