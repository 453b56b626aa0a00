// Filling a bank of 25 chapters of 400 questions on the disk beside the
// same fill on a RAM disk, in one run: the ratio of the two wall times says
// what reaching the disk costs (the fill syncs the bank once, not once per
// question).  Pairs alternate disk and RAM disk; the counter ratio is the
// median over five pairs, ratio_min and ratio_max its spread; flushes
// counts the file flushes of one fill.
//
// The disk folder is QW_BENCH_DIR when set, else the system's temporary
// folder; the RAM disk is /dev/shm (QW_BENCH_RAM_DIR when set).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "bank/QWqBank.h"
#include "content/QWsampleFill.h"
#include "system/QWsysFile.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlMemory.h"
#include "richtext/display/vlDisplayServices.h"

namespace {

constexpr int kChapters = 25;
constexpr int kQuestions = 400;
constexpr int kPairs = 5;

std::filesystem::path folder(const char* variable, const std::filesystem::path& otherwise) {
    const char* set = std::getenv(variable);
    return (set != nullptr ? std::filesystem::path(set) : otherwise) / ("qwbench-fill-" + std::to_string(getpid()));
}

struct Fill {
    double seconds;
    int flushes;
};

// One fill of a new bank in the folder, removed again afterwards.
Fill fillIn(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::string path = (dir / "fill").string();
    {
        QWqBank maker(nullptr);
        maker.setDefaults();
        if (!maker.create(path)) std::abort();
    }
    Fill result{0, 0};
    {
        QWqBank bank(nullptr);
        if (!bank.open(path, QWbankOpen::Quiet) || !bank.loadChapterList()) std::abort();
        QWfillOptions options;
        options.chapters = kChapters;
        options.questions = kQuestions;
        options.figures = 4;
        std::string problem;
        const int flushes = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Flush);
        const auto start = std::chrono::steady_clock::now();
        if (!QWfillBank(bank, options, &problem)) std::abort();
        bank.close();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.flushes = qwsys::fileFaults::callCount(qwsys::fileFaults::Op::Flush) - flushes;
    }
    std::filesystem::remove_all(dir);
    return result;
}

void BM_FillOnDiskVsRamDisk(benchmark::State& state) {
    vlInstallDisplayServices();
    vlMemoryStartup(&vlMainMemGlobals, 0);
    vlStartup(&vlMainGlobals, &vlMainMemGlobals);
    const std::filesystem::path disk = folder("QW_BENCH_DIR", std::filesystem::temp_directory_path());
    const std::filesystem::path ram = folder("QW_BENCH_RAM_DIR", "/dev/shm");
    std::vector<double> ratios, diskTimes, ramTimes;
    int flushes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            const Fill d = fillIn(disk);
            const Fill r = fillIn(ram);
            diskTimes.push_back(d.seconds);
            ramTimes.push_back(r.seconds);
            ratios.push_back(d.seconds / r.seconds);
            flushes = d.flushes;
            std::fprintf(stderr, "pair %d: disk %.3f s, RAM disk %.3f s, ratio %.2f\n", i + 1, d.seconds, r.seconds,
                         ratios.back());
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["disk_s"] = median(diskTimes);
    state.counters["ram_s"] = median(ramTimes);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["flushes"] = flushes;
    vlShutdown(&vlMainGlobals);
    vlMemoryShutdown(&vlMainMemGlobals);
}
BENCHMARK(BM_FillOnDiskVsRamDisk)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
