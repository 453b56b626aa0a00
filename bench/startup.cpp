// Program start to first paint, against a bare Qt window with a menu bar.
// Each side is a program of its own started in a child process, offscreen,
// and measured in processor time (user and system, from its start to its
// end): startupProgram runs the program's main (the application object,
// the frame from the resource file, shown, the splash) and ends once the
// frame's first paint is drawn; startupPeer makes a QApplication and a
// QMainWindow with a menu bar of the same menus and item counts at the
// frame's size, shows it and ends once its first paint is drawn.  Both end
// the same way (bench/benchFirstPaint.h).  A first run of each warms the
// file cache; then nine pairs; the counter ratio is the median of the
// program's time over the peer's, ratio_min and ratio_max the spread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchPeerProcess.h"
#include "resources/QWprogramResources.h"

namespace {

constexpr int kPairs = 9;

void BM_StartupVsQt(benchmark::State& state) {
    const std::string dir = QWprogramDirectory();
    const std::string shown = dir + "/startupShown.txt";
    const std::vector<std::string> ours{dir + "/startupProgram"};
    const std::vector<std::string> peer{dir + "/startupPeer", shown};
    // The program's side first: it writes what its frame showed.
    if (benchpeer::run(ours, shown) < 0 || benchpeer::run(peer) < 0) {
        state.SkipWithError("a side did not run to its first paint");
        return;
    }
    std::vector<double> ratios;
    double oursTotal = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const double o = benchpeer::run(ours);
            const double p = benchpeer::run(peer);
            if (o <= 0 || p <= 0) {
                state.SkipWithError("a side did not run to its first paint");
                return;
            }
            ratios.push_back(o / p);
            oursTotal += o;
            std::fprintf(stderr, "pair %d: program %.1f ms, Qt %.1f ms, ratio %.2f\n", pair + 1, o * 1000, p * 1000,
                         ratios.back());
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.SetIterationTime(oursTotal / kPairs);
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
}
BENCHMARK(BM_StartupVsQt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
