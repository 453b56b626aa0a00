// What the bank's durable changes cost: the flushes of the undo log before
// a change first writes the index, of its end before the change is called
// done, and of the folder when the log is made.  Each command is timed in
// interleaved pairs on the same bank, with those flushes made and with them
// skipped (qwsys::fileFaults::skipFlushes, the program as it was before
// the log was flushed); the ratio is ours over the one without them, in
// wall time, since the disk is what is measured.
//
// The bank is made in QW_BENCH_DIR when set (the disk there is measured),
// else in the system's temporary folder (bench/benchBankFolder.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "bank/QWbankBatch.h"
#include "bank/QWqBank.h"
#include "bench/benchBankFolder.h"
#include "bench/benchPairs.h"
#include "content/QWsampleFill.h"
#include "system/QWsysFile.h"

namespace {

constexpr int kChapters = 20;
constexpr int kQuestions = 100;
constexpr int kPairs = 41;

// A bank of 20 chapters of 100 questions, open, removed at exit.
class Bank {
public:
    static Bank& get() {
        static Bank bank;
        return bank;
    }
    QWqBank& bank() { return *bank_; }

private:
    Bank() {
        std::string path = folder_.path + "/bank";
        QWqBank maker(nullptr);
        maker.setDefaults();
        if (!maker.create(path)) std::abort();
        bank_ = std::make_unique<QWqBank>(nullptr);
        if (!bank_->open(path, QWbankOpen::Quiet) || !bank_->loadChapterList()) std::abort();
        QWfillOptions options;
        options.chapters = kChapters;
        options.questions = kQuestions;
        std::string problem;
        if (!QWfillBank(*bank_, options, &problem)) std::abort();
    }
    ~Bank() { bank_.reset(); }
    BenchBankFolder folder_{"qwbench-durable"};
    std::unique_ptr<QWqBank> bank_;
};

// Times the command with the log's flushes and without, in turn; `undo`
// (untimed) puts the bank back after each.
void pairs(benchmark::State& state, const std::function<void(int)>& command, const std::function<void(int)>& undo) {
    BenchPairs timed;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i, ++round) {
            double seconds[2] = {};
            for (int skipped = 0; skipped < 2; ++skipped) {
                // Which goes first alternates, so that neither always finds the disk busier.
                const bool skip = (skipped == 0) == (round % 2 == 1);
                qwsys::fileFaults::skipFlushes(skip ? ".j" : "");
                const double start = benchWallNow();
                command(round * 2 + skipped);
                seconds[skip ? 1 : 0] = benchWallNow() - start;
                qwsys::fileFaults::skipFlushes("");
                undo(round * 2 + skipped);
            }
            timed.add(seconds[0], seconds[1]);
        }
    }
    timed.report(state);
    state.counters["ms"] = timed.ours() * 1000;
    state.counters["ms_without"] = timed.theirs() * 1000;
}

int questionOf(int n) { return 1 + n % kQuestions; }

void BM_QuestionDelete(benchmark::State& state) {
    QWqBank& bank = Bank::get().bank();
    bank.readChapter(3);
    pairs(
        state, [&](int n) { if (!bank.deleteQuestion(questionOf(n))) std::abort(); },
        [&](int n) {
            std::mt19937 text(static_cast<uint32_t>(n));
            if (!QWstoreSampleQuestion(bank, questionOf(n), 1, 40, text, QWnumberUse::New)) std::abort();
        });
}
BENCHMARK(BM_QuestionDelete)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QuestionStored(benchmark::State& state) {
    QWqBank& bank = Bank::get().bank();
    bank.readChapter(5);
    pairs(
        state,
        [&](int n) {
            std::mt19937 text(static_cast<uint32_t>(n));
            const int q = questionOf(n);
            if (!QWstoreSampleQuestion(bank, q, bank.questionEntry(q).type, 60, text, QWnumberUse::Existing))
                std::abort();
        },
        [](int) {});
}
BENCHMARK(BM_QuestionStored)->Iterations(1)->Unit(benchmark::kMillisecond);

// What Chapter > Import does to the bank it imports into: a new chapter and
// its 50 questions stored in one batch.  The chapter goes again untimed.
void BM_ChapterImported(benchmark::State& state) {
    QWqBank& bank = Bank::get().bank();
    pairs(
        state,
        [&](int n) {
            QWbankBatch batch(bank);
            const int position = bank.addChapter(900, "", "Imported");
            if (position < 0) std::abort();
            bank.readChapter(position);
            std::mt19937 text(static_cast<uint32_t>(n));
            for (int q = 1; q <= 50; ++q)
                if (!QWstoreSampleQuestion(bank, q, 1 + q % 4, 40, text, QWnumberUse::New)) std::abort();
            if (!batch.finish()) std::abort();
        },
        [&](int) {
            for (int c = 0; c < bank.chapterCount(); ++c) {
                if (bank.chapters()[size_t(c)].number != 900) continue;
                bank.readChapter(c);
                if (!bank.deleteChapter()) std::abort();
                break;
            }
        });
}
BENCHMARK(BM_ChapterImported)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
