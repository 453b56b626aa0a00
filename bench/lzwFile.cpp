// Whole files through `qwtool lzw compress|expand` against the classic
// compress program (ncompress) at 12 bits, `compress -b12 -c` and
// `compress -d -c`, on the same text files of 1 MB and 64 MB in the same run,
// each of three texts: "questions", the 18 words of bench/benchQuestionText.h
// in a random order, and the machine's own "docs" (English documentation)
// and "headers" (C headers) of bench/benchRealText.h, whose many distinct
// pairs make the dictionary's lookups miss far more often.
//
// How the two are paired: each side's program is started on the 1 MB file
// and on the 64 MB file, and the difference of the two processor times
// (user and system, from wait4) over the 63 MB between them is its time
// per MB, its start-up and first touches left out.  A pair times the four
// runs in turn, ours first in the odd pairs and the peer first in the even
// ones; the counter ratio is the median over the pairs of our time per MB
// over the peer's (at or below 1 we are at least as fast), ratio_min and
// ratio_max the spread.  The codec alone is timed the same way in this
// process on the same bytes (compressing and expanding into one reused
// output, as the bank store reuses its own), and memory_ratio is its time
// per MB over the peer program's of the same pair: the in-memory peer of
// bench/lzw.cpp compresses about 1.2 times slower than the real program.
// ms_per_mb_* are the medians of each side's time per MB.  The streams
// differ (the codec's is its own format), so each side expands its own.
//
// Goals: whole-file compress and expand at most 0.8 of the peer per MB on
// every text; the codec's compression in memory at most 0.8 of the peer
// program's.
//
// The files go to QW_BENCH_DIR when set (/dev/shm measures the programs
// rather than the disk), else the system's temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bank/QWlzwCodec.h"
#include "bench/benchPairs.h"
#include "bench/benchPeerProcess.h"
#include "bench/benchQuestionText.h"
#include "bench/benchRealText.h"
#include "richtext/core/vlError.h"

namespace {

constexpr int kPairs = 7;
constexpr int kSmallMb = 1;
constexpr int kLargeMb = 64;
const std::string kQwtool = QW_QWTOOL_PATH;

std::string scratchDir() {
    const char* base = std::getenv("QW_BENCH_DIR");
    std::string pattern =
        ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) / "qwbench-lzwfile-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The texts: the question text, then the real ones.
std::vector<std::string> textNames() {
    std::vector<std::string> names{"questions"};
    for (const benchtext::RealText& text : benchtext::realTexts()) names.push_back(text.name);
    return names;
}

// One text's files, both sides' streams of them, and the same bytes in
// memory.
class Files {
public:
    Files(const std::string& name, const std::string& large) : dir_(scratchDir()) {
        vlMemoryStartup(&globals_, 0);
        const std::string small = large.substr(0, size_t(kSmallMb) << 20);
        for (int size : {kSmallMb, kLargeMb}) {
            const std::string& text = size == kSmallMb ? small : large;
            if (!writeFile(textPath(size), text)) fail("cannot write " + textPath(size));
            if (benchpeer::run({kQwtool, "lzw", "compress", textPath(size), oursPath(size)}) < 0) fail("qwtool compress failed");
            if (benchpeer::run({"compress", "-b12", "-c", textPath(size)}, theirsPath(size)) < 0) fail("compress failed");
            // Each side expands its own stream back into the text.
            if (benchpeer::run({kQwtool, "lzw", "expand", oursPath(size), outPath()}) < 0 || readFile(outPath()) != text)
                fail("qwtool expand does not give the text back");
            if (benchpeer::run({"compress", "-d", "-c", theirsPath(size)}, outPath()) < 0 || readFile(outPath()) != text)
                fail("compress -d does not give the text back");
            textRef_[size == kSmallMb] = memory(text);
            streamRef_[size == kSmallMb] = memory(readFile(oursPath(size)));
        }
        // What each side's stream of the large file takes, over the text.
        bytesRatio_ = double(std::filesystem::file_size(oursPath(kLargeMb))) / double(large.size());
        peerBytesRatio_ = double(std::filesystem::file_size(theirsPath(kLargeMb))) / double(large.size());
        std::fprintf(stderr, "%s: %zu bytes, qwtool's stream %.3f of them, compress's %.3f\n", name.c_str(), large.size(),
                     bytesRatio_, peerBytesRatio_);
        output_ = vlNewMemory(&globals_, 1, 0, 512, 0);
    }
    ~Files() {
        vlMemoryShutdown(&globals_);
        std::filesystem::remove_all(dir_);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    double bytesRatio() const { return bytesRatio_; }
    double peerBytesRatio() const { return peerBytesRatio_; }
    // Processor seconds of the whole-file run on the file of that many MB.
    double ours(bool expand, int size) const {
        return expand ? benchpeer::run({kQwtool, "lzw", "expand", oursPath(size), outPath()})
                      : benchpeer::run({kQwtool, "lzw", "compress", textPath(size), outPath() + ".lzw"});
    }
    double theirs(bool expand, int size) const {
        return expand ? benchpeer::run({"compress", "-d", "-c", theirsPath(size)}, outPath())
                      : benchpeer::run({"compress", "-b12", "-c", textPath(size)}, outPath() + ".Z");
    }
    // Processor seconds of the codec alone on the same bytes.
    double codec(bool expand, int size) {
        vlMemRef in = expand ? streamRef_[size == kSmallMb] : textRef_[size == kSmallMb];
        const double start = benchCpuNow();
        const int32_t status = expand ? codec_.expand(in, output_) : codec_.compress(in, output_);
        const double seconds = benchCpuNow() - start;
        return status == 0 ? seconds : -1;
    }

private:
    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "lzwFile: %s\n", why.c_str());
        std::exit(1);
    }
    std::string textPath(int size) const { return dir_ + "/text" + std::to_string(size); }
    std::string oursPath(int size) const { return textPath(size) + ".lzw"; }
    std::string theirsPath(int size) const { return textPath(size) + ".Z"; }
    std::string outPath() const { return dir_ + "/out"; }
    vlMemRef memory(const std::string& bytes) {
        vlMemRef ref = vlNewMemory(&globals_, 1, int32_t(bytes.size()), 0, 0);
        std::memcpy(vlUseMemory(ref), bytes.data(), bytes.size());
        vlUnuseMemory(ref);
        return ref;
    }

    std::string dir_;
    vlMemGlobals globals_{};
    QWlzwCodec codec_;
    vlMemRef textRef_[2] = {};    // [1] the small one
    vlMemRef streamRef_[2] = {};  // the codec's streams of them
    vlMemRef output_ = nullptr;
    double bytesRatio_ = 0, peerBytesRatio_ = 0;
};

// The text's files, made on first use (the real texts empty when the
// machine has none of their files).
Files* files(int text) {
    static std::vector<std::unique_ptr<Files>> all(textNames().size());
    if (!all[text]) {
        std::string large;
        if (text == 0) {
            std::mt19937 rng(2);
            large = benchQuestionText(rng, size_t(kLargeMb) << 20);
        } else {
            large = benchtext::realText(benchtext::realTexts()[text - 1], size_t(kLargeMb) << 20);
            if (large.size() < (size_t(kSmallMb) << 20)) return nullptr;
        }
        all[text] = std::make_unique<Files>(textNames()[text], large);
    }
    return all[text].get();
}

// Seconds per MB from a side's times on the two files.
double perMb(double small, double large) { return (large - small) / (kLargeMb - kSmallMb); }

void BM_WholeFile(benchmark::State& state, bool expand, int text) {
    Files* found = files(text);
    if (found == nullptr) {
        state.SkipWithError("this machine has none of the text's files");
        return;
    }
    Files& f = *found;
    BenchPairs whole, memory;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double ours[2] = {}, theirs[2] = {}, codec[2] = {};
            for (int size : {kSmallMb, kLargeMb}) {
                const int at = size == kLargeMb;
                if (pair % 2 == 0) {
                    ours[at] = f.ours(expand, size);
                    theirs[at] = f.theirs(expand, size);
                } else {
                    theirs[at] = f.theirs(expand, size);
                    ours[at] = f.ours(expand, size);
                }
                codec[at] = f.codec(expand, size);
                if (ours[at] < 0 || theirs[at] < 0 || codec[at] < 0) {
                    state.SkipWithError(ours[at] < 0 ? "qwtool failed" : theirs[at] < 0 ? "compress failed" : "the codec failed");
                    return;
                }
            }
            const double peer = perMb(theirs[0], theirs[1]);
            whole.add(perMb(ours[0], ours[1]), peer);
            memory.add(perMb(codec[0], codec[1]), peer);
            std::fprintf(stderr,
                         "%s %s pair %d: qwtool %.3f / %.3f s, compress %.3f / %.3f s, codec %.4f / %.4f s (1 / 64 MB): "
                         "whole %.3f, memory %.3f\n",
                         expand ? "expand" : "compress", textNames()[text].c_str(), pair + 1, ours[0], ours[1], theirs[0], theirs[1], codec[0],
                         codec[1], perMb(ours[0], ours[1]) / peer, perMb(codec[0], codec[1]) / peer);
        }
    }
    whole.report(state);
    memory.report(state, "memory_");
    state.counters["ms_per_mb_qwtool"] = whole.ours() * 1000;
    state.counters["ms_per_mb_codec"] = memory.ours() * 1000;
    state.counters["ms_per_mb_compress"] = whole.theirs() * 1000;
    state.counters["stream_over_text"] = f.bytesRatio();
    state.counters["peer_stream_over_text"] = f.peerBytesRatio();
}

BENCHMARK_CAPTURE(BM_WholeFile, compress_questions, false, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeFile, compress_docs, false, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeFile, compress_headers, false, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeFile, expand_questions, true, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeFile, expand_docs, true, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeFile, expand_headers, true, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
