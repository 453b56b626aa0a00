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
// file cache; then fifteen blocks of four runs, program-Qt-Qt-program and
// Qt-program-program-Qt in turn, each block giving one ratio, the
// program's two times over Qt's two.  A run's place in its block falls
// equally on both sides: on the development machine the second of two
// runs started one after the other is at times some 15 ms slower, which
// in pairs of two runs moved the median by 0.3 whichever way the pairs
// with one side second outnumbered the others.  The counter ratio is the
// median of the blocks' ratios, ratio_min and ratio_max the spread.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchPairs.h"
#include "bench/benchPeerProcess.h"
#include "resources/QWprogramResources.h"

namespace {

constexpr int kBlocks = 15;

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
        for (int block = 0; block < kBlocks; ++block) {
            // Program-Qt-Qt-program, then Qt-program-program-Qt.
            const bool oursFirst = block % 2 == 0;
            double o = 0, p = 0;
            for (int place = 0; place < 4; ++place) {
                const bool oursHere = (place == 0 || place == 3) == oursFirst;
                const double t = time(oursHere ? ours : peer);
                if (t <= 0) {
                    state.SkipWithError("a side did not run to its first paint");
                    return;
                }
                (oursHere ? o : p) += t;
            }
            pairs.add(o, p);
            std::fprintf(stderr, "block %d: program %.1f ms, Qt %.1f ms (two runs each), ratio %.2f\n", block + 1,
                         o * 1000, p * 1000, o / p);
        }
    }
    state.SetIterationTime(pairs.ours() / 2);  // a block holds two runs of each side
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
