// Throughput of the LZW codec: many small question-sized pieces (1-4 KB of
// text) and one large input.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bank/QWlzwCodec.h"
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

std::vector<std::string> smallPieces() {
    std::mt19937 rng(1);
    std::vector<std::string> pieces;
    for (int i = 0; i < 200; ++i) pieces.push_back(questionText(rng, 1024 + rng() % 3072));
    return pieces;
}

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
    for (auto _ : state)
        for (vlMemRef in : inputs)
            benchmark::DoNotOptimize(expand ? f.codec.expand(in, out) : f.codec.compress(in, out));
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK_CAPTURE(BM_SmallPieces, compress, false);
BENCHMARK_CAPTURE(BM_SmallPieces, expand, true);

// One 8 MB input; the output grows from empty every time.
void BM_Large(benchmark::State& state, bool expand) {
    const size_t size = 8 << 20;
    Fixture f;
    std::mt19937 rng(2);
    vlMemRef in = f.bytes(questionText(rng, size));
    if (expand) {
        vlMemRef packed = vlNewMemory(&f.globals, 1, 0, 512, 0);
        f.codec.compress(in, packed);
        in = packed;
    }
    for (auto _ : state) {
        vlMemRef out = vlNewMemory(&f.globals, 1, 0, 512, 0);
        benchmark::DoNotOptimize(expand ? f.codec.expand(in, out) : f.codec.compress(in, out));
        vlDisposeMemory(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK_CAPTURE(BM_Large, compress, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Large, expand, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
