// Program start to first paint, against a bare Qt window with a menu bar.
// Each side is a program of its own started in a child process, offscreen,
// and measured in processor time (user and system, from its start to its
// end): startupProgram runs the program's main (the application object,
// the frame from the resource file, shown, the splash) and ends once the
// frame's first paint is drawn; startupPeer makes a QApplication and a
// QMainWindow with a menu bar of the same menus and item counts at the
// frame's size, shows it and ends once its first paint is drawn (the
// program's menus make their items when first opened, the peer's at once:
// the first run of the program opens each to count them).  Both end the
// same way (bench/benchFirstPaint.h).  A first run of each warms the
// file cache; then fifteen pairs, the side that runs first taking turns
// (a side that runs right after the other, or after a pause, is not
// favoured by the order); the counter ratio is the median of the
// program's time over the peer's, ratio_min and ratio_max the spread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchPairs.h"
#include "bench/benchPeerProcess.h"
#include "resources/QWprogramResources.h"

namespace {

constexpr int kPairs = 15;

void BM_StartupVsQt(benchmark::State& state) {
    const std::string dir = QWprogramDirectory();
    const std::string shown = dir + "/startupShown.txt";
    const std::vector<std::string> ours{dir + "/startupProgram"};
    const std::vector<std::string> peer{dir + "/startupPeer", shown};
    // Qt's notices about the offscreen platform are left out of the output.
    auto time = [](const std::vector<std::string>& args, const std::string& output = "/dev/null") {
        return benchpeer::run(args, output, "/dev/null");
    };
    // The program's side first: it writes what its frame showed, each menu
    // opened to count its items.
    if (time({ours[0], "--open-menus"}, shown) <= 0 || time(peer) <= 0) {
        state.SkipWithError("a side did not run to its first paint");
        return;
    }
    BenchPairs pairs;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double o = 0, p = 0;
            if (pair % 2 == 0) {
                o = time(ours);
                p = time(peer);
            } else {
                p = time(peer);
                o = time(ours);
            }
            if (o <= 0 || p <= 0) {
                state.SkipWithError("a side did not run to its first paint");
                return;
            }
            pairs.add(o, p);
            std::fprintf(stderr, "pair %d: program %.1f ms, Qt %.1f ms, ratio %.2f\n", pair + 1, o * 1000, p * 1000,
                         o / p);
        }
    }
    state.SetIterationTime(pairs.ours());
    pairs.report(state);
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
