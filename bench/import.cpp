// File > Import Text on a generated file of 5,000 tagged questions of every
// kind over 20 chapters (answers, explanations, line breaks joined) into an
// empty bank, the progress window and its updates included.  Reports
// questions per second; the goal is 1,000 or more in a Release build.
//
// The files are made in QW_BENCH_DIR when set (a RAM disk measures the code
// rather than the disk), else in the system's temporary folder.  Besides the
// rate it reports the file flushes (data and index) per question stored.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "bank/QWqBank.h"
#include "content/QWtextImporter.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"
#include "resources/QWmessage.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"

namespace {

constexpr int kQuestions = 5000;
constexpr int kChapters = 20;

const char* const kWords[] = {"cell", "energy", "matter", "force", "planet", "river", "number", "graph",
                              "theory", "motion", "climate", "enzyme", "vector", "light", "signal", "market"};

std::string words(std::mt19937& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i > 0) s += ' ';
        s += kWords[rng() % std::size(kWords)];
    }
    return s;
}

// Each chapter's questions in turn: essay, short answer, fill in the blank,
// identification, true or false, multiple choice, matching question.
std::string importFile() {
    std::mt19937 rng(5);
    std::string f;
    const char* const kinds[] = {"ES", "SA", "FB", "ID", "TF", "MC", "MQ"};
    const int perChapter = kQuestions / kChapters;
    for (int q = 0; q < kQuestions; ++q) {
        const int kind = q % 7;
        f += "\\" + std::string(kinds[kind]);
        if (q % perChapter == 0) f += " C " + std::to_string(q / perChapter + 1) + " R";
        f += " K " + std::to_string(1 + q % 40) + " D " + std::string(1, static_cast<char>('a' + q % 5));
        f += kind == 4 ? " A T\r\n" : "\r\n";
        // A stem over three lines, one word broken by a hyphen.
        f += words(rng, 8) + "\r\n" + words(rng, 6) + " hyph-\r\nenated " + words(rng, 5) + "\r\n";
        if (kind == 5)
            for (char c = 'A'; c <= 'D'; ++c) f += std::string(1, c) + ". " + words(rng, 3) + "\r\n";
        if (kind == 6)
            for (char c = 'A'; c <= 'C'; ++c)
                f += std::string(1, c) + ". " + words(rng, 2) + "\r\n" + std::string(1, c) + ". " + words(rng, 2) + "\r\n";
        if (kind >= 5)
            f += "\\ANSWER\r\nB\r\n";
        else if (kind != 4)
            f += "\\ANSWER\r\n" + words(rng, 4) + "\r\n";
        if (q % 2 == 0) f += "\\EXPLAINATION\r\n" + words(rng, 10) + "\r\n";
    }
    return f;
}

class Host : public QWtextImportHost {
public:
    explicit Host(QWqBank& bank) : bank_(bank) {}
    QWqBank& bank() override { return bank_; }
    void goToChapter(int position, QWchapterRefresh) override { bank_.readChapter(position); }

private:
    QWqBank& bank_;
};

class Silent : public QWmessagePresenter {
public:
    QWanswer present(const QWmessageRequest&) override {
        ++shown;
        return kAnswerOk;
    }
    int shown = 0;
};

void BM_ImportTaggedText(benchmark::State& state) {
    const char* base = std::getenv("QW_BENCH_DIR");
    const std::filesystem::path dir = (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                                      ("qwbench-import-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string text = (dir / "questions.txt").string();
    {
        std::ofstream out(text, std::ios::binary);
        out << importFile();
    }
    gk::start();
    vlInstallDisplayServices();
    vlMemoryStartup(&vlMainMemGlobals, 0);
    vlStartup(&vlMainGlobals, &vlMainMemGlobals);
    Silent silent;
    QWmessagePresenter* previous = QWsetMessagePresenter(&silent);
    int imported = 0, run = 0, flushes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = (dir / ("bank" + std::to_string(run++) + ".1")).string();
        QWqBank bank(nullptr);
        bank.setDefaults();
        if (!bank.create(path) || !bank.open(path, QWbankOpen::Quiet) || !bank.loadChapterList()) {
            state.SkipWithError("no bank");
            break;
        }
        Host host(bank);
        const int flushesBefore = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Flush);
        state.ResumeTiming();
        QWtextImporter importer(host);
        (void)importer.run(text);  // a measurement: the count imported is checked after
        imported = importer.imported();
        flushes += qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Flush) - flushesBefore;
        state.PauseTiming();
        bank.close();
        state.ResumeTiming();
    }
    QWsetMessagePresenter(previous);
    if (imported != kQuestions || silent.shown != 0) state.SkipWithError("the import did not take every question");
    state.counters["questions/s"] =
        benchmark::Counter(static_cast<double>(kQuestions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["flushes/question"] =
        static_cast<double>(flushes) / (static_cast<double>(kQuestions) * static_cast<double>(state.iterations()));
    vlShutdown(&vlMainGlobals);
    vlMemoryShutdown(&vlMainMemGlobals);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImportTaggedText)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
