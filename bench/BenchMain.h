#pragma once

// What every benchmark program shares: a way to stop a benchmark whose work
// came out empty, and a main that fails the program when one did, so that
// the scripts' brief run of the benchmarks catches a figure that times
// nothing instead of printing it.

#include <benchmark/benchmark.h>

namespace vorn::bench {

inline int& failures() {
    static int count = 0;
    return count;
}

// Reports the benchmark as failed, with why, in place of its figure; the
// first reason counts. Inside the timing loop the caller breaks out of it
// afterwards.
inline void fail(benchmark::State& state, const char* why) {
    if (state.error_occurred()) return;
    ++failures();
    state.SkipWithError(why);
}

} // namespace vorn::bench

#define VORN_BENCHMARK_MAIN()                                                \
    int main(int argc, char** argv) {                                        \
        ::benchmark::Initialize(&argc, argv);                                \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;  \
        ::benchmark::RunSpecifiedBenchmarks();                               \
        ::benchmark::Shutdown();                                             \
        return ::vorn::bench::failures() == 0 ? 0 : 1;                       \
    }                                                                        \
    int main(int, char**)
