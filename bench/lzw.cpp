// Throughput of the LZW codec: many small question-sized pieces (1-4 KB of
// text) and one large input, each beside the classic compress/uncompress
// (package ncompress) run on the same bytes in the same run.  The peer runs
// as one process over all the pieces (one process per input would measure
// process start-up); its time is wall time, files in the page cache, output
// to /dev/null.  The counter vs_compress is this codec's time over the
// peer's: at or below 1 the codec is at least as fast.  Both are measured in
// processor time (the peer's user and system time from wait4), so other
// work on the machine does not tilt the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "bank/QWlzwCodec.h"
#include "bench/benchPeerProcess.h"
#include "richtext/core/vlError.h"

namespace {

std::string questionText(std::mt19937& rng, size_t n) {
    static const char* words[] = {"the ",      "cell ",     "membrane ",       "which ",  "of ",    "following ",
                                  "is ",       "correct? ", "energy ",         "a ",      "water ", "\r",
                                  "molecule ", "during ",   "photosynthesis ", "answer ", "(b) ",   "explain "};
    std::string s;
    while (s.size() < n) s += words[rng() % (sizeof words / sizeof *words)];
    s.resize(n);
    return s;
}

std::vector<std::string> smallPieces() {
    std::mt19937 rng(1);
    std::vector<std::string> pieces;
    for (int i = 0; i < 200; ++i) pieces.push_back(questionText(rng, 1024 + rng() % 3072));
    return pieces;
}

std::string largeText() {
    std::mt19937 rng(2);
    return questionText(rng, 8 << 20);
}

struct Fixture {
    Fixture() { vlMemoryStartup(&globals, 0); }
    ~Fixture() { vlMemoryShutdown(&globals); }
    vlMemRef bytes(const std::string& s) {
        vlMemRef ref = vlNewMemory(&globals, 1, static_cast<int32_t>(s.size()), 512, 0);
        std::memcpy(vlUseMemory(ref), s.data(), s.size());
        vlUnuseMemory(ref);
        return ref;
    }
    vlMemGlobals globals{};
    QWlzwCodec codec;
};

// ---- The peer --------------------------------------------------------------

// The inputs as files for the peer, in a private folder removed at exit.
class PeerFiles {
public:
    PeerFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qwlzw-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        const std::vector<std::string> pieces = smallPieces();
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::string name = dir_ + "/piece" + std::to_string(i);
            write(name, pieces[i]);
            small_.push_back(name);
            if (benchpeer::run({"compress", "-c", name}, name + ".Z") < 0) usable_ = false;
            smallPacked_.push_back(name + ".Z");
        }
        large_ = dir_ + "/large";
        write(large_, largeText());
        if (benchpeer::run({"compress", "-c", large_}, large_ + ".Z") < 0) usable_ = false;
    }
    ~PeerFiles() { std::filesystem::remove_all(dir_); }

    // Best of five runs over the small pieces or the large input.
    double seconds(bool large, bool expand) const {
        if (!usable_) return -1;
        std::vector<std::string> args = {expand ? "uncompress" : "compress", "-c"};
        if (large)
            args.push_back(expand ? large_ + ".Z" : large_);
        else
            for (const std::string& f : expand ? smallPacked_ : small_) args.push_back(f);
        return benchpeer::bestOf(5, args);
    }

private:
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    std::string dir_, large_;
    std::vector<std::string> small_, smallPacked_;
    bool usable_ = true;
};

const PeerFiles& peerFiles() {
    static PeerFiles files;
    return files;
}

// The peer's time for one case, measured once per run.
double peerSeconds(bool large, bool expand) {
    static double cache[2][2] = {{0, 0}, {0, 0}};
    double& t = cache[large][expand];
    if (t == 0) t = peerFiles().seconds(large, expand);
    return t;
}

void BM_Peer(benchmark::State& state, bool large, bool expand) {
    for (auto _ : state) {
        double t = peerFiles().seconds(large, expand);
        if (t < 0) {
            state.SkipWithError("compress (package ncompress) is not available");
            break;
        }
        state.SetIterationTime(t);
    }
}

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void reportAgainstPeer(benchmark::State& state, double seconds, bool large, bool expand) {
    double peer = peerSeconds(large, expand);
    if (peer > 0 && state.iterations() > 0)
        state.counters["vs_compress"] = seconds / double(state.iterations()) / peer;
}

// ---- This codec --------------------------------------------------------------

// Each piece is compressed, or expanded from its compressed form, into one
// reusable output reference, as the bank store does piece after piece.
void BM_SmallPieces(benchmark::State& state, bool expand) {
    Fixture f;
    std::vector<vlMemRef> inputs;
    int64_t total = 0;
    for (const std::string& p : smallPieces()) {
        vlMemRef ref = f.bytes(p);
        if (expand) {
            vlMemRef packed = vlNewMemory(&f.globals, 1, 0, 512, 0);
            f.codec.compress(ref, packed);
            ref = packed;
        }
        inputs.push_back(ref);
        total += static_cast<int64_t>(p.size());
    }
    vlMemRef out = vlNewMemory(&f.globals, 1, 0, 512, 0);
    double seconds = 0;
    for (auto _ : state) {
        double start = cpuNow();
        for (vlMemRef in : inputs)
            benchmark::DoNotOptimize(expand ? f.codec.expand(in, out) : f.codec.compress(in, out));
        seconds += cpuNow() - start;
    }
    state.SetBytesProcessed(state.iterations() * total);
    reportAgainstPeer(state, seconds, false, expand);
}

// One 8 MB input; the output grows from empty every time.
void BM_Large(benchmark::State& state, bool expand) {
    const std::string text = largeText();
    Fixture f;
    vlMemRef in = f.bytes(text);
    if (expand) {
        vlMemRef packed = vlNewMemory(&f.globals, 1, 0, 512, 0);
        f.codec.compress(in, packed);
        in = packed;
    }
    double seconds = 0;
    for (auto _ : state) {
        double start = cpuNow();
        vlMemRef out = vlNewMemory(&f.globals, 1, 0, 512, 0);
        benchmark::DoNotOptimize(expand ? f.codec.expand(in, out) : f.codec.compress(in, out));
        vlDisposeMemory(out);
        seconds += cpuNow() - start;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    reportAgainstPeer(state, seconds, true, expand);
}

BENCHMARK_CAPTURE(BM_SmallPieces, compress, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, small_compress, false, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmallPieces, expand, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, small_uncompress, false, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Large, compress, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, large_compress, true, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Large, expand, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Peer, large_uncompress, true, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
