// The indexed-file engine on 100,000 records of int32 keys, added in key
// order and in random order, then found, walked forwards and backwards,
// updated and deleted.  Each phase is timed on its own; the counters are the
// node reads and writes and the disk flushes the phase cost.
//
// Arguments: key order (0 sequential, 1 random) and write mode (0 deferred,
// 1 the bank store's batch mode, which flushes the disk once per change).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bank/index/ixFile.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kKeyNumber = 2;
const ixKeyDesc kKeys[] = {{kKeyNumber, kIxKeyLong, nullptr}, {0, 0, nullptr}};

enum Phase { kAdd, kFind, kForward, kBackward, kUpdate, kDelete };

std::vector<int32_t> keysInOrder(bool random) {
    std::vector<int32_t> keys(kRecords);
    std::iota(keys.begin(), keys.end(), 0);
    if (random) {
        for (int32_t& k : keys) k = k * 3 + 1;  // gaps between keys, as chapter ids leave them
        std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
    }
    return keys;
}

// A file in a private folder, removed when done.
class ScratchFile {
public:
    ScratchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qwbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        path_ = dir_ + "/bench.i";
    }
    ~ScratchFile() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

void check(int status, benchmark::State& state, const char* what) {
    if (status != kIxOk && status != kIxOtherRecord) state.SkipWithError(what);
}

void addAll(ixFile& f, const std::vector<int32_t>& keys, benchmark::State& state) {
    char data[14] = {};
    for (int32_t key : keys) {
        check(ixNewRecordNumber(&f), state, "ixNewRecordNumber failed");
        data[0] = char(key);
        check(ixAdd(&f, kKeyNumber, &key, f.recordNumber, data, sizeof data), state, "ixAdd failed");
    }
}

void runPhase(benchmark::State& state, Phase phase) {
    const bool random = state.range(0) != 0;
    const int mode = int(state.range(1));
    const std::vector<int32_t> keys = keysInOrder(random);
    ixStats cost;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFile file;
        ixFile f;
        check(ixCreate(&f, file.path(), 'E', kIxBigEndian, kKeys), state, "ixCreate failed");
        check(ixSetWriteMode(&f, kIxWriteDeferred), state, "ixSetWriteMode");
        if (phase != kAdd) addAll(f, keys, state);
        check(ixFlush(&f), state, "ixFlush");
        check(ixSetWriteMode(&f, mode), state, "ixSetWriteMode");
        const ixStats before = f.stats;
        char buffer[64];
        state.ResumeTiming();

        switch (phase) {
            case kAdd: addAll(f, keys, state); break;
            case kFind:
                for (int32_t key : keys) check(ixFind(&f, kKeyNumber, &key, 0, buffer, sizeof buffer), state, "ixFind");
                break;
            case kForward:
                for (int st = ixFirst(&f, kKeyNumber, buffer, sizeof buffer); st == kIxOk;
                     st = ixNext(&f, kKeyNumber, buffer, sizeof buffer)) {
                }
                break;
            case kBackward:
                for (int st = ixLast(&f, kKeyNumber, buffer, sizeof buffer); st == kIxOk;
                     st = ixPrevious(&f, kKeyNumber, buffer, sizeof buffer)) {
                }
                break;
            case kUpdate:
                for (int32_t key : keys) {
                    check(ixFind(&f, kKeyNumber, &key, 0, nullptr, 0), state, "ixFind");
                    check(ixUpdateCurrent(&f, kKeyNumber, "new data bytes", 14), state, "ixUpdateCurrent");
                }
                break;
            case kDelete:
                for (int32_t key : keys) {
                    check(ixFind(&f, kKeyNumber, &key, 0, nullptr, 0), state, "ixFind");
                    check(ixDeleteCurrent(&f, kKeyNumber), state, "ixDeleteCurrent");
                }
                break;
        }
        check(ixFlush(&f), state, "ixFlush");

        state.PauseTiming();
        cost.nodeReads += f.stats.nodeReads - before.nodeReads;
        cost.nodeWrites += f.stats.nodeWrites - before.nodeWrites;
        cost.headerWrites += f.stats.headerWrites - before.headerWrites;
        cost.flushes += f.stats.flushes - before.flushes;
        cost.nodeLookups += f.stats.nodeLookups - before.nodeLookups;
        check(ixClose(&f), state, "ixClose");
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["nodeReads"] = double(cost.nodeReads) / runs;
    state.counters["nodeWrites"] = double(cost.nodeWrites) / runs;
    state.counters["headerWrites"] = double(cost.headerWrites) / runs;
    state.counters["flushes"] = double(cost.flushes) / runs;
    state.counters["poolLookups"] = double(cost.nodeLookups) / runs;
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void indexAdd(benchmark::State& s) { runPhase(s, kAdd); }
void indexFind(benchmark::State& s) { runPhase(s, kFind); }
void indexWalkForward(benchmark::State& s) { runPhase(s, kForward); }
void indexWalkBackward(benchmark::State& s) { runPhase(s, kBackward); }
void indexUpdate(benchmark::State& s) { runPhase(s, kUpdate); }
void indexDelete(benchmark::State& s) { runPhase(s, kDelete); }

#define QW_INDEX_BENCH(fn)                                                                        \
    BENCHMARK(fn)->ArgNames({"random", "mode"})->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)    \
        ->Unit(benchmark::kMillisecond)

QW_INDEX_BENCH(indexAdd);
QW_INDEX_BENCH(indexFind);
QW_INDEX_BENCH(indexWalkForward);
QW_INDEX_BENCH(indexWalkBackward);
QW_INDEX_BENCH(indexUpdate);
QW_INDEX_BENCH(indexDelete);

}  // namespace

BENCHMARK_MAIN();
