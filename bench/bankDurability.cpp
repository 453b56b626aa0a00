// What the bank's durable changes cost: the flush of the undo log before a
// change first writes the index (made while the disk flushes the data file,
// so the two cost about one wait), and of the folder when the log is made.
// The change's end needs no flush of its own: the log's finishing segment
// lets the next open tell a change that reached the index whole.  So a
// command waits for (data and log) then index, where without the log it
// waited for data then index.
//
// Each command is timed in interleaved pairs on the same bank: once as the
// program runs it, once with the log's flushes skipped
// (qwsys::fileFaults::skipFlushes(".j"), the program as it was before the
// log was flushed); which of the two goes first alternates from pair to
// pair.  The ratio is ours over the one without them, in wall time, since
// the disk is what is measured: the median of the pairs' ratios is the
// figure, the lowest and highest the spread.  Each pair also times one
// flush alone (a 4 KB write and its fdatasync in the same folder),
// flush_ms, to say what a flush costs on that disk at that moment.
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

public:
    const std::string& folder() const { return folder_.path; }
};

// Seconds for a 4 KB write and its flush, in a file of the bank's folder.
double oneFlush() {
    static qwsys::FileHandle file =
        qwsys::fileCreatePlain(Bank::get().folder() + "/flush-alone", qwsys::kAccessReadWrite);
    static const std::string page(4096, 'f');
    if (file == nullptr) std::abort();
    uint32_t written = 0;
    const double start = benchWallNow();
    if (!qwsys::fileWriteAt(file, 0, page.data(), uint32_t(page.size()), &written) || !qwsys::fileFlushData(file))
        std::abort();
    return benchWallNow() - start;
}

// Times the command with the log's flushes and without, in turn; `undo`
// (untimed) puts the bank back after each.
void pairs(benchmark::State& state, const std::function<void(int)>& command, const std::function<void(int)>& undo) {
    BenchPairs timed, flushAlone;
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
            const double flush = oneFlush();
            flushAlone.add(flush, flush);
        }
    }
    timed.report(state);
    state.counters["ms"] = timed.ours() * 1000;
    state.counters["ms_without"] = timed.theirs() * 1000;
    state.counters["flush_ms"] = flushAlone.ours() * 1000;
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
