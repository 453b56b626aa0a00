// Throughput of the LZW codec against an LZW of the classic compress kind
// at 12 bits (bench/lzwPeer.h), both in memory, on the same bytes in the
// same run: many small question-sized pieces (1-4 KB of text) and one 8 MB
// input, compressed, and expanded from each coder's own output.  Each
// case runs five pairs (this codec, then the peer, in processor time);
// the counter ratio is the median of this codec's time over the peer's
// (at or below 1: at least as fast), ratio_min and ratio_max the spread,
// and bytes_ours and bytes_peer the compressed sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include "bank/QWlzwCodec.h"
#include "bench/benchQuestionText.h"
#include "bench/lzwPeer.h"
#include "richtext/core/vlError.h"

namespace {

std::vector<std::string> smallPieces() {
    std::mt19937 rng(1);
    std::vector<std::string> pieces;
    for (int i = 0; i < 200; ++i) pieces.push_back(benchQuestionText(rng, 1024 + rng() % 3072));
    return pieces;
}

std::string largeText() {
    std::mt19937 rng(2);
    return benchQuestionText(rng, 8 << 20);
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

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

constexpr int kPairs = 5;

// One case: the inputs, and how many passes over them make one timing.
void runPairs(benchmark::State& state, const std::vector<std::string>& texts, bool expand, int passes) {
    Fixture f;
    static lzwpeer::Coder peer;
    std::vector<vlMemRef> ours;
    std::vector<std::vector<uint8_t>> theirs;
    int64_t total = 0, oursBytes = 0, peerBytes = 0;
    for (const std::string& t : texts) {
        vlMemRef ref = f.bytes(t);
        vlMemRef packed = vlNewMemory(&f.globals, 1, 0, 512, 0);
        if (f.codec.compress(ref, packed) != 0) std::abort();
        oursBytes += vlGetMemoryByteSize(packed);
        std::vector<uint8_t> p;
        peer.compress(reinterpret_cast<const uint8_t*>(t.data()), t.size(), p);
        peerBytes += static_cast<int64_t>(p.size());
        // Each expands its own output, and gets the text back.
        std::vector<uint8_t> back;
        if (!peer.expand(p.data(), p.size(), back) || std::string(back.begin(), back.end()) != t) std::abort();
        if (expand) {
            vlDisposeMemory(ref);
            ours.push_back(packed);
        } else {
            vlDisposeMemory(packed);
            ours.push_back(ref);
        }
        theirs.push_back(expand ? std::move(p) : std::vector<uint8_t>(t.begin(), t.end()));
        total += static_cast<int64_t>(t.size());
    }
    // One reused output on each side, as the bank store reuses its own.
    vlMemRef out = vlNewMemory(&f.globals, 1, 0, 512, 0);
    std::vector<uint8_t> peerOut;
    std::vector<double> ratios;
    double oursTotal = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double start = cpuNow();
            for (int r = 0; r < passes; ++r)
                for (vlMemRef in : ours) benchmark::DoNotOptimize(expand ? f.codec.expand(in, out) : f.codec.compress(in, out));
            const double oursSeconds = cpuNow() - start;
            start = cpuNow();
            for (int r = 0; r < passes; ++r)
                for (const std::vector<uint8_t>& in : theirs) {
                    if (expand)
                        benchmark::DoNotOptimize(peer.expand(in.data(), in.size(), peerOut));
                    else
                        peer.compress(in.data(), in.size(), peerOut);
                    benchmark::DoNotOptimize(peerOut.data());
                }
            const double peerSeconds = cpuNow() - start;
            ratios.push_back(oursSeconds / peerSeconds);
            oursTotal += oursSeconds;
            std::fprintf(stderr, "%s pair %d: ours %.4f s, peer %.4f s, ratio %.3f\n", expand ? "expand" : "compress",
                         pair + 1, oursSeconds, peerSeconds, ratios.back());
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.SetIterationTime(oursTotal / kPairs / passes);
    state.SetBytesProcessed(state.iterations() * total);
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    state.counters["bytes_in"] = static_cast<double>(total);
    state.counters["bytes_ours"] = static_cast<double>(oursBytes);
    state.counters["bytes_peer"] = static_cast<double>(peerBytes);
}

void BM_SmallPieces(benchmark::State& state, bool expand) { runPairs(state, smallPieces(), expand, 20); }
void BM_Large(benchmark::State& state, bool expand) { runPairs(state, {largeText()}, expand, 1); }

BENCHMARK_CAPTURE(BM_SmallPieces, compress, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmallPieces, expand, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Large, compress, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Large, expand, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
