// Two long passes over the 250 x 400 bank of bench/bank: the question font
// replaced in every item (Times New Roman 12 to Arial 14), and 50 of its
// chapters imported into a new bank.  Each reports its items a second and
// its file flushes (data and index, counted as bench/bank counts them),
// also per chapter.  The replacement visits every question and figure
// (about 101,000 items: visited, visited_per_s) and changes and stores those
// that hold the font (about 67,600: stored, stored_per_s); both rates are
// over the same wall time of the whole pass.  Goals: the replacement 20,000
// items visited a second on a RAM disk with at most one data and one index
// flush per chapter; the import 10,000 items a second.
//
// The banks are made in QW_BENCH_DIR when set (a RAM disk measures the
// code rather than the disk), else in the system's temporary folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/QWfontSubstitution.h"
#include "bank/QWqBank.h"
#include "content/QWchapterImporter.h"
#include "content/QWchapterPlan.h"
#include "content/QWfontReplacer.h"
#include "content/QWsampleFill.h"
#include "system/QWsysFile.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"

namespace {

constexpr int kChapters = 250;
constexpr int kQuestions = 400;
constexpr int kImported = 50;

int flushCount() { return qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Flush); }

double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The folder of the banks, the rich-text engine running, removed at exit.
class Scene {
public:
    static Scene& get() {
        static Scene scene;
        return scene;
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    // The full bank, made once.
    const std::string& fullBank() {
        if (full_.empty()) {
            // The questions are written in a new bank's font (Times New Roman
            // 12), as the program writes them.
            QWqBank bank(nullptr);
            const QWlayoutRecord& l = bank.header().layout;
            QWsetEngineDefaultFont(&vlMainGlobals, l.questionFont.view(), l.questionFontSize, l.questionFontStyle,
                                   static_cast<int32_t>(l.defaultTab * 96 / 1000));
            QWfillOptions options;
            options.chapters = kChapters;
            options.questions = kQuestions;
            options.figures = 4;
            std::string problem;
            if (!QWcreateSampleBank(bank, file("full"), options, &problem)) std::abort();
            bank.close();
            full_ = file("full");
        }
        return full_;
    }

private:
    Scene() {
        vlInstallDisplayServices();
        vlMemoryStartup(&vlMainMemGlobals, 0);
        vlStartup(&vlMainGlobals, &vlMainMemGlobals);
        const char* base = std::getenv("QW_BENCH_DIR");
        dir_ = ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                ("qwbench-font-" + std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(dir_);
    }
    ~Scene() {
        std::filesystem::remove_all(dir_);
        vlShutdown(&vlMainGlobals);
        vlMemoryShutdown(&vlMainMemGlobals);
    }
    std::string dir_;
    std::string full_;
};

class ReplaceHost : public QWfontReplaceHost {
public:
    explicit ReplaceHost(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }

private:
    QWqBank& bank_;
};

class ImportHost : public QWchapterImportHost {
public:
    explicit ImportHost(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }
    std::unique_ptr<QWbankProgress> openProgress(std::string_view, const char*) override { return nullptr; }

private:
    QWqBank& bank_;
};

// The whole replacement, once, on a copy of the full bank.
void BM_ReplaceQuestionFont(benchmark::State& state) {
    Scene& scene = Scene::get();
    const std::string full = scene.fullBank();
    const std::string copy = scene.file("replaced");
    std::filesystem::copy_file(full + ".1", copy + ".1", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(full + ".i", copy + ".i", std::filesystem::copy_options::overwrite_existing);
    QWqBank bank(nullptr);
    if (!bank.open(copy + ".1", QWbankOpen::Quiet) || !bank.loadChapterList()) std::abort();
    ReplaceHost host(bank);
    const int flushes = flushCount();
    const uint64_t indexFlushes = bank.indexFile().stats.flushes;
    double seconds = 0;
    int32_t visited = 0, stored = 0;
    for (auto _ : state) {
        QWfontReplacer replacer(host, {"Times New Roman", 12}, {"Arial", 14});
        const double start = wallNow();
        if (replacer.run() != QWfontReplacer::Outcome::Finished) state.SkipWithError("the replacement failed");
        seconds = wallNow() - start;
        state.SetIterationTime(seconds);
        visited = replacer.visited();
        stored = replacer.questionsStored() + replacer.figuresStored();
    }
    const double allFlushes = flushCount() - flushes;
    const double index = static_cast<double>(bank.indexFile().stats.flushes - indexFlushes);
    state.counters["visited"] = visited;
    state.counters["stored"] = stored;
    state.counters["visited_per_s"] = visited / seconds;
    state.counters["stored_per_s"] = stored / seconds;
    state.counters["flushes"] = allFlushes;
    state.counters["data_flushes_per_chapter"] = (allFlushes - index) / kChapters;
    state.counters["index_flushes_per_chapter"] = index / kChapters;
    bank.close();
}
BENCHMARK(BM_ReplaceQuestionFont)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// 50 chapters of the full bank into a new bank.
void BM_ImportFiftyChapters(benchmark::State& state) {
    Scene& scene = Scene::get();
    const std::string full = scene.fullBank();
    double seconds = 0;
    int32_t items = 0;
    int flushes = 0;
    for (auto _ : state) {
        std::string path = scene.file("imported");
        std::filesystem::remove(path + ".1");
        std::filesystem::remove(path + ".i");
        // create() makes the path the data file's.
        QWqBank maker(nullptr);
        maker.setDefaults();
        if (!maker.create(path)) std::abort();
        QWqBank bank(nullptr);
        if (!bank.open(path, QWbankOpen::Quiet) || !bank.loadChapterList()) std::abort();
        std::unique_ptr<QWqBank> source = QWchapterImporter::openSource(bank, full + ".1");
        if (!source) std::abort();
        QWchapterPlan plan;
        plan.start(bank);
        for (int c = 0; c < kImported; ++c) plan.add({c, 101 + c, ""});
        ImportHost host(bank);
        QWchapterImporter importer(host, *source);
        const int before = flushCount();
        const double start = wallNow();
        if (!importer.mergeNames(true) || importer.run(plan) != QWchapterImporter::Outcome::Finished)
            state.SkipWithError("the import failed");
        seconds = wallNow() - start;
        flushes = flushCount() - before;
        state.SetIterationTime(seconds);
        items = importer.questionsImported() + importer.figuresImported();
        source->close();
        bank.close();
    }
    state.counters["items"] = items;
    state.counters["items_per_s"] = items / seconds;
    state.counters["flushes"] = flushes;
}
BENCHMARK(BM_ImportFiftyChapters)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
