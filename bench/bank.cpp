// The bank store on a full bank: 250 chapters of 400 questions.  Building
// it is measured once; the other benchmarks share it.  Each reports, per
// iteration, the index nodes read from and written to the file and the
// file flushes (data and index) besides the time.
//
// The bank is made in QW_BENCH_DIR when set (a RAM disk measures the code
// rather than the disk), else in the system's temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bank/QWqBank.h"
#include "bench/benchBankFolder.h"
#include "content/QWsampleFill.h"
#include "system/QWsysFile.h"

namespace {

constexpr int kChapters = 250;
constexpr int kQuestions = 400;

struct Counts {
    uint64_t nodeReads, nodeWrites;
    int flushes;
};

Counts counts(QWqBank& bank) {
    const ixStats& s = bank.indexFile().stats;
    return {s.nodeReads, s.nodeWrites, qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Flush)};
}

void report(benchmark::State& state, QWqBank& bank, const Counts& before) {
    Counts after = counts(bank);
    double n = static_cast<double>(state.iterations());
    state.counters["nodeReads"] = benchmark::Counter(static_cast<double>(after.nodeReads - before.nodeReads) / n);
    state.counters["nodeWrites"] = benchmark::Counter(static_cast<double>(after.nodeWrites - before.nodeWrites) / n);
    state.counters["flushes"] = benchmark::Counter((after.flushes - before.flushes) / n);
}

// The full bank, built on first use and removed at exit.
class FullBank {
public:
    static FullBank& get() {
        static FullBank bank;
        return bank;
    }
    QWqBank& bank() { return *bank_; }
    // Builds it; the first caller measures this and gets the counts it took.
    void build(Counts* took) {
        if (built_) return;
        std::string path = dir_ + "/full";
        QWqBank maker(nullptr);
        maker.setDefaults();
        if (!maker.create(path)) std::abort();
        bank_ = std::make_unique<QWqBank>(nullptr);
        if (!bank_->open(path, QWbankOpen::Quiet) || !bank_->loadChapterList()) std::abort();
        Counts before = counts(*bank_);
        QWfillOptions options;
        options.chapters = kChapters;
        options.questions = kQuestions;
        options.figures = 4;
        std::string problem;
        if (!QWfillBank(*bank_, options, &problem)) std::abort();
        Counts after = counts(*bank_);
        if (took != nullptr)
            *took = {after.nodeReads - before.nodeReads, after.nodeWrites - before.nodeWrites,
                     after.flushes - before.flushes};
        built_ = true;
    }

private:
    FullBank() = default;
    ~FullBank() { bank_.reset(); }
    // Made first, gone last: the engine and the folder outlive the bank.
    BenchBankFolder folder_{"qwbench-bank"};
    std::string dir_ = folder_.path;
    std::unique_ptr<QWqBank> bank_;
    bool built_ = false;
};

QWqBank& fullBank() {
    FullBank::get().build(nullptr);
    return FullBank::get().bank();
}

void BM_BuildFullBank(benchmark::State& state) {
    Counts took{0, 0, 0};
    for (auto _ : state) FullBank::get().build(&took);
    state.counters["questions"] = kChapters * kQuestions;
    state.counters["nodeReads"] = static_cast<double>(took.nodeReads);
    state.counters["nodeWrites"] = static_cast<double>(took.nodeWrites);
    state.counters["flushes"] = took.flushes;
}
BENCHMARK(BM_BuildFullBank)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReadChaptersInListOrder(benchmark::State& state) {
    QWqBank& bank = fullBank();
    Counts before = counts(bank);
    int c = 0;
    for (auto _ : state) {
        bank.readChapter(c);
        benchmark::DoNotOptimize(bank.currentQuestions().size());
        c = (c + 1) % kChapters;
    }
    report(state, bank, before);
}
BENCHMARK(BM_ReadChaptersInListOrder)->Unit(benchmark::kMillisecond);

void BM_ReadChaptersInRandomOrder(benchmark::State& state) {
    QWqBank& bank = fullBank();
    std::mt19937 rng(11);
    Counts before = counts(bank);
    for (auto _ : state) {
        bank.readChapter(static_cast<int>(rng() % kChapters));
        benchmark::DoNotOptimize(bank.currentQuestions().size());
    }
    report(state, bank, before);
}
BENCHMARK(BM_ReadChaptersInRandomOrder)->Unit(benchmark::kMillisecond);

// A question of a random chapter: its chapter made current, its table and
// pieces read, as the editor loads it.
void BM_LoadQuestionsAcrossChapters(benchmark::State& state) {
    QWqBank& bank = fullBank();
    std::mt19937 rng(12);
    std::string pieces;
    Counts before = counts(bank);
    for (auto _ : state) {
        bank.readChapter(static_cast<int>(rng() % kChapters));
        int n = 1 + static_cast<int>(rng() % kQuestions);
        QWelementTable table;
        int32_t offset = 0;
        if (!bank.readQuestionTable(n, table, offset)) state.SkipWithError("readQuestionTable");
        pieces.resize(static_cast<size_t>(table.pieceBytes()));
        if (offset > 0 && !pieces.empty() &&
            bank.dataFile().read(offset, static_cast<int32_t>(pieces.size()), pieces.data()) != kBlockOk)
            state.SkipWithError("read");
        benchmark::DoNotOptimize(pieces.data());
    }
    report(state, bank, before);
}
BENCHMARK(BM_LoadQuestionsAcrossChapters)->Unit(benchmark::kMicrosecond);

// Saving an edited question whose stem grows (arg 0), shrinks (1) or keeps
// its size (2).  The question is put back to its starting size untimed.
void BM_SaveEditedQuestion(benchmark::State& state) {
    QWqBank& bank = fullBank();
    const int mode = static_cast<int>(state.range(0));
    const int small = 10, large = 400;
    std::mt19937 rng(13);
    bank.readChapter(7);
    Counts timed{0, 0, 0};
    int saved = 0;
    for (auto _ : state) {
        int n = 1 + static_cast<int>(rng() % kQuestions);
        int type = bank.questionEntry(n).type;
        state.PauseTiming();
        std::mt19937 text(static_cast<uint32_t>(n));
        QWstoreSampleQuestion(bank, n, type, mode == 1 ? large : small, text, QWnumberUse::Existing);
        std::mt19937 same(static_cast<uint32_t>(n));
        Counts before = counts(bank);
        state.ResumeTiming();
        saved += QWstoreSampleQuestion(bank, n, type, mode == 0 ? large : small, mode == 2 ? same : text,
                                       QWnumberUse::Existing);
        state.PauseTiming();
        Counts after = counts(bank);
        timed.nodeReads += after.nodeReads - before.nodeReads;
        timed.nodeWrites += after.nodeWrites - before.nodeWrites;
        timed.flushes += after.flushes - before.flushes;
        state.ResumeTiming();
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["saved"] = saved;
    state.counters["nodeReads"] = static_cast<double>(timed.nodeReads) / iterations;
    state.counters["nodeWrites"] = static_cast<double>(timed.nodeWrites) / iterations;
    state.counters["flushes"] = timed.flushes / iterations;
}
BENCHMARK(BM_SaveEditedQuestion)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
