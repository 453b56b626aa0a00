// Deleting a key word of a full bank: 250 chapters of 400 questions whose
// key words run through all 52 names.  Deleting the first name renumbers
// every question record; the same pass that rewrites every record as a plain
// batch is measured beside it.  Both report records per second.
//
// The bank is made in QW_BENCH_DIR when set, else in the system's temporary
// folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bank/QWqBank.h"
#include "content/QWsampleFill.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"

namespace {

constexpr int kChapters = 250;
constexpr int kQuestions = 400;
constexpr int kRecords = kChapters * kQuestions;
constexpr int kLongestRecord = 64;

// Every question record once, in key order, in the index's batch mode: the
// key word the function gives it (from its place and its present one).
template <class F>
int rewriteKeyWords(QWqBank& bank, F keyWordOf) {
    ixFile* f = &bank.indexFile();
    ixWriteBatch batch(f);
    uint8_t buf[kLongestRecord] = {};
    int place = 0;
    ixStatus r = ixFirst(f, kKeyQuestion, buf, sizeof buf);
    for (; r == kIxOk; r = ixNext(f, kKeyQuestion, buf, sizeof buf), ++place) {
        QWquestionIndex q = QWquestionIndex::decode(buf);
        q.keyWord = keyWordOf(place, q.keyWord);
        q.encode(buf);
        if (ixUpdateCurrent(f, kKeyQuestion, buf, f->totalLength) != kIxOk) std::abort();
    }
    if (batch.finish() != kIxOk) std::abort();
    return place;
}

// 52 names, and question i carrying name i mod 52 + 1.
void useAllNames(QWqBank& bank) {
    std::vector<std::string> names;
    for (int i = 0; i < kMaxNames; ++i) names.push_back(std::string(1, static_cast<char>(i < 26 ? 'a' + i : 'A' + i - 26)));
    if (!bank.storeKeyWords(std::move(names)).ok()) std::abort();
    if (rewriteKeyWords(bank, [](int place, uint8_t) { return static_cast<uint8_t>(place % kMaxNames + 1); }) !=
        kRecords)
        std::abort();
}

class FullBank {
public:
    static QWqBank& get() {
        static FullBank bank;
        return *bank.bank_;
    }

private:
    FullBank() {
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        vlStartup(&vlMainGlobals, &vlMainMemGlobals);
        const char* base = std::getenv("QW_BENCH_DIR");
        dir_ = (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
               ("qwbench-remap-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        std::string path = (dir_ / "full").string();
        bank_ = std::make_unique<QWqBank>(nullptr);
        QWfillOptions options;
        options.chapters = kChapters;
        options.questions = kQuestions;
        std::string problem;
        if (!QWcreateSampleBank(*bank_, path, options, &problem)) std::abort();
    }
    ~FullBank() {
        bank_.reset();
        std::filesystem::remove_all(dir_);
        vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
    }
    std::filesystem::path dir_;
    std::unique_ptr<QWqBank> bank_;
};

// The dialog's remap for deleting name 1 of 52: it goes, the rest move up.
QWnameRemap deleteFirst() {
    QWnameRemap remap;
    remap[1] = QWnameRemap::kNone;
    for (int k = 2; k <= kMaxNames; ++k) remap[k] = static_cast<int16_t>(k - 1);
    return remap;
}

void BM_DeleteFirstKeyWord(benchmark::State& state) {
    QWqBank& bank = FullBank::get();
    const QWnameRemap remap = deleteFirst();
    for (auto _ : state) {
        state.PauseTiming();
        useAllNames(bank);
        std::vector<std::string> names(bank.keyWords().begin() + 1, bank.keyWords().end());
        state.ResumeTiming();
        if (!bank.storeKeyWords(std::move(names), &remap).ok()) std::abort();
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(kRecords) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeleteFirstKeyWord)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the same records rewritten in one batch pass and nothing else.
void BM_RewriteEveryQuestionRecord(benchmark::State& state) {
    QWqBank& bank = FullBank::get();
    for (auto _ : state) {
        const int n = rewriteKeyWords(bank, [](int, uint8_t k) { return static_cast<uint8_t>(k ^ 1); });
        benchmark::DoNotOptimize(n);
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(kRecords) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RewriteEveryQuestionRecord)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
