// What the bank's durable changes cost.  A change is committed by one
// flush of the index's log (NAME.j), which holds the new index blocks it
// leaves: the data file is flushed first (what the blocks point at is on
// the disk before the commit is written), then the log.  The index itself
// reaches the disk at a checkpoint of the log, when the log passes 512 KB
// (and at the close): its flush, and the log's head marked so, flushed.
// So a command waits for the data file, then the log, and now and then for
// a checkpoint's two flushes.
//
// The baseline is the same commands as the program ran before its log was
// flushed: the log's flushes skipped (qwsys::fileFaults::skipFlushes(".j")),
// and the index flushed at every change (a checkpoint at every change,
// QWqBank::setIndexLogCheckpoint(1)), so it waits for the data file, then
// the index.  It runs on a second bank, made as the first in the same
// folder, so that neither side's checkpoints flush the other's index.  The
// untimed steps that put our bank back make no checkpoint (their log
// bytes count towards the next): every checkpoint falls in a timed
// command, and more often than the commands alone would make them.
//
// Each command is timed in interleaved pairs, once on each side; which of
// the two goes first alternates from pair to pair.  The ratio is ours over
// the baseline's, in wall time, since the disk is what is measured: the
// median of the pairs' ratios is the figure, the lowest and highest the
// spread, and mean_ratio the ratio of the two sides' total times (where
// the checkpoints count in full).  Each pair also times one flush alone (a
// 4 KB write and its fdatasync in the same folder), flush_ms, to say what
// a flush costs on that disk at that moment.
//
// The banks are made in QW_BENCH_DIR when set (the disk there is measured),
// else in the system's temporary folder (bench/benchBankFolder.h).
#include <benchmark/benchmark.h>

#include <cstdint>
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

// Two banks of 20 chapters of 100 questions, made alike, open, removed at
// exit: ours, and the baseline's (its index checkpointed at every change).
class Bank {
public:
    static Bank& get() {
        static Bank bank;
        return bank;
    }
    QWqBank& bank(bool baseline) { return *banks_[baseline ? 1 : 0]; }
    const std::string& folder() const { return folder_.path; }

private:
    Bank() {
        for (int side = 0; side < 2; ++side) {
            std::string path = folder_.path + (side == 0 ? "/bank" : "/base");
            QWqBank maker(nullptr);
            maker.setDefaults();
            if (!maker.create(path)) std::abort();
            banks_[side] = std::make_unique<QWqBank>(nullptr);
            if (!banks_[side]->open(path, QWbankOpen::Quiet) || !banks_[side]->loadChapterList()) std::abort();
            QWfillOptions options;
            options.chapters = kChapters;
            options.questions = kQuestions;
            std::string problem;
            if (!QWfillBank(*banks_[side], options, &problem)) std::abort();
        }
        banks_[1]->setIndexLogCheckpoint(1);
    }
    ~Bank() {
        for (auto& bank : banks_) bank.reset();
    }
    BenchBankFolder folder_{"qwbench-durable"};
    std::unique_ptr<QWqBank> banks_[2];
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

// Times the command on our bank and on the baseline's, in turn; `undo`
// (untimed) puts the bank back after each.
using Command = std::function<void(QWqBank&, int)>;
void pairs(benchmark::State& state, const Command& command, const Command& undo) {
    BenchPairs timed, flushAlone;
    double total[2] = {};
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i, ++round) {
            double seconds[2] = {};
            for (int second = 0; second < 2; ++second) {
                // Which goes first alternates, so that neither always finds the disk busier.
                const bool baseline = (second == 0) == (round % 2 == 1);
                QWqBank& bank = Bank::get().bank(baseline);
                qwsys::fileFaults::skipFlushes(baseline ? ".j" : "");
                const double start = benchWallNow();
                command(bank, round * 2 + second);
                seconds[baseline ? 1 : 0] = benchWallNow() - start;
                qwsys::fileFaults::skipFlushes("");
                // Our log's checkpoints wait for the timed commands.
                if (!baseline) bank.setIndexLogCheckpoint(INT64_MAX);
                undo(bank, round * 2 + second);
                if (!baseline) bank.setIndexLogCheckpoint(0);
            }
            timed.add(seconds[0], seconds[1]);
            total[0] += seconds[0];
            total[1] += seconds[1];
            const double flush = oneFlush();
            flushAlone.add(flush, flush);
        }
    }
    timed.report(state);
    state.counters["mean_ratio"] = total[0] / total[1];
    state.counters["ms"] = timed.ours() * 1000;
    state.counters["ms_without"] = timed.theirs() * 1000;
    state.counters["flush_ms"] = flushAlone.ours() * 1000;
}

int questionOf(int n) { return 1 + n % kQuestions; }

void BM_QuestionDelete(benchmark::State& state) {
    for (bool baseline : {false, true}) Bank::get().bank(baseline).readChapter(3);
    pairs(
        state, [](QWqBank& bank, int n) { if (!bank.deleteQuestion(questionOf(n))) std::abort(); },
        [](QWqBank& bank, int n) {
            std::mt19937 text(static_cast<uint32_t>(n));
            if (!QWstoreSampleQuestion(bank, questionOf(n), 1, 40, text, QWnumberUse::New)) std::abort();
        });
}
BENCHMARK(BM_QuestionDelete)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QuestionStored(benchmark::State& state) {
    for (bool baseline : {false, true}) Bank::get().bank(baseline).readChapter(5);
    pairs(
        state,
        [](QWqBank& bank, int n) {
            std::mt19937 text(static_cast<uint32_t>(n));
            const int q = questionOf(n);
            if (!QWstoreSampleQuestion(bank, q, bank.questionEntry(q).type, 60, text, QWnumberUse::Existing))
                std::abort();
        },
        [](QWqBank&, int) {});
}
BENCHMARK(BM_QuestionStored)->Iterations(1)->Unit(benchmark::kMillisecond);

// What Chapter > Import does to the bank it imports into: a new chapter and
// its 50 questions stored in one batch.  The chapter goes again untimed.
void BM_ChapterImported(benchmark::State& state) {
    pairs(
        state,
        [](QWqBank& bank, int n) {
            QWbankBatch batch(bank);
            const int position = bank.addChapter(900, "", "Imported");
            if (position < 0) std::abort();
            bank.readChapter(position);
            std::mt19937 text(static_cast<uint32_t>(n));
            for (int q = 1; q <= 50; ++q)
                if (!QWstoreSampleQuestion(bank, q, 1 + q % 4, 40, text, QWnumberUse::New)) std::abort();
            if (!batch.finish()) std::abort();
        },
        [](QWqBank& bank, int) {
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
