#pragma once

// What every benchmark program shares: a way to stop a benchmark whose work
// came out empty, and a main that fails the program when one did, so that
// the scripts' brief run of the benchmarks catches a figure that times
// nothing instead of printing it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vorn::bench {

// A folder of the run's own under the system's temporary folder, removed
// with what it holds at the end: runs side by side never share one. Its
// path is empty when none could be made.
class TempFolder {
public:
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
        if (mkdtemp(name.data())) path_ = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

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
