// The indexed-file engine on 100,000 records of int32 keys, added in key
// order and in random order, then found, walked forwards and backwards,
// updated and deleted, beside Berkeley DB's B-tree and SQLite on the same
// records in the same run.  Each phase is timed on its own; the counters are
// the node reads and writes and the disk flushes the phase cost, and
// vs_bdb / vs_sqlite, the engine's time over the peer's (at or below 1 the
// engine is at least as fast).  Batch phases count processor time (user and
// system), so other work on the machine does not tilt the ratios.
//
// Arguments: key order (0 sequential, 1 random) and write mode (0 deferred,
// 1 the bank store's batch mode, which flushes the disk once per change).
// A batch ends with a flush (ixFlush, DB->sync, COMMIT without sync).
//
// The durable add is the bank's add of one numbered record in write mode 3,
// each on the disk when it returns, beside SQLite in WAL mode with full sync
// committing one insert at a time; it is timed by the clock, as it waits for
// the disk.
#include <benchmark/benchmark.h>

#include <db.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "bank/index/ixFile.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kDurableRecords = 300;
constexpr int kKeyNumber = 2;
constexpr int kDataBytes = 14;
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

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double wallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A private folder, removed when done.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qwbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(dir_); }
    std::string file(const char* name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Keys as big-endian bytes, so that byte order is key order for the peers.
void bigEndian(int32_t key, unsigned char out[4]) {
    out[0] = uint8_t(uint32_t(key) >> 24);
    out[1] = uint8_t(uint32_t(key) >> 16);
    out[2] = uint8_t(uint32_t(key) >> 8);
    out[3] = uint8_t(key);
}

// ---- Berkeley DB -------------------------------------------------------------

// Seconds of processor time for one phase on a B-tree database without an
// environment (its own cache), or -1 when a call failed.
double bdbPhase(Phase phase, const std::vector<int32_t>& keys) {
    ScratchDir dir;
    const std::string path = dir.file("bench.db");
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) return -1;
    if (db->open(db, nullptr, path.c_str(), nullptr, DB_BTREE, DB_CREATE, 0644) != 0) {
        db->close(db, 0);
        return -1;
    }
    bool ok = true;
    char data[kDataBytes] = {};
    auto put = [&](int32_t key, uint32_t flags) {
        unsigned char k[4];
        bigEndian(key, k);
        DBT dk{}, dd{};
        dk.data = k;
        dk.size = 4;
        data[0] = char(key);
        dd.data = data;
        dd.size = kDataBytes;
        if (db->put(db, nullptr, &dk, &dd, flags) != 0) ok = false;
    };
    if (phase != kAdd) {
        for (int32_t key : keys) put(key, DB_NOOVERWRITE);
        db->sync(db, 0);
    }
    const double start = cpuNow();
    switch (phase) {
        case kAdd:
            for (int32_t key : keys) put(key, DB_NOOVERWRITE);
            break;
        case kFind:
            for (int32_t key : keys) {
                unsigned char k[4];
                bigEndian(key, k);
                char buffer[64];
                DBT dk{}, dd{};
                dk.data = k;
                dk.size = 4;
                dd.data = buffer;
                dd.ulen = sizeof buffer;
                dd.flags = DB_DBT_USERMEM;
                if (db->get(db, nullptr, &dk, &dd, 0) != 0) ok = false;
            }
            break;
        case kForward:
        case kBackward: {
            DBC* cursor = nullptr;
            if (db->cursor(db, nullptr, &cursor, 0) != 0) {
                ok = false;
                break;
            }
            DBT dk{}, dd{};
            int n = 0;
            for (int st = cursor->get(cursor, &dk, &dd, phase == kForward ? DB_FIRST : DB_LAST); st == 0;
                 st = cursor->get(cursor, &dk, &dd, phase == kForward ? DB_NEXT : DB_PREV))
                ++n;
            if (n != kRecords) ok = false;
            cursor->close(cursor);
            break;
        }
        case kUpdate:
            for (int32_t key : keys) put(key, 0);
            break;
        case kDelete:
            for (int32_t key : keys) {
                unsigned char k[4];
                bigEndian(key, k);
                DBT dk{};
                dk.data = k;
                dk.size = 4;
                if (db->del(db, nullptr, &dk, 0) != 0) ok = false;
            }
            break;
    }
    db->sync(db, 0);
    const double seconds = cpuNow() - start;
    db->close(db, 0);
    return ok ? seconds : -1;
}

// ---- SQLite --------------------------------------------------------------

struct Sqlite {
    sqlite3* db = nullptr;
    bool ok = true;
    explicit Sqlite(const std::string& path, const char* sync) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ok = false;
        exec("PRAGMA journal_mode=WAL");
        exec((std::string("PRAGMA synchronous=") + sync).c_str());
        exec("CREATE TABLE r(k INTEGER PRIMARY KEY, n INTEGER, d BLOB)");
    }
    ~Sqlite() { sqlite3_close(db); }
    void exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ok = false;
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) ok = false;
        return st;
    }
    // Runs a prepared statement with a key (and data) to its end.
    int run(sqlite3_stmt* st, int32_t key, const char* data) {
        sqlite3_reset(st);
        int column = 1;
        if (data != nullptr) sqlite3_bind_blob(st, column++, data, kDataBytes, SQLITE_STATIC);
        sqlite3_bind_int(st, column, key);
        int rows = 0, rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++rows;
        if (rc != SQLITE_DONE) ok = false;
        return rows;
    }
};

// Seconds of processor time for one phase in one transaction without sync.
double sqlitePhase(Phase phase, const std::vector<int32_t>& keys) {
    ScratchDir dir;
    Sqlite s(dir.file("bench.sqlite"), "OFF");
    char data[kDataBytes] = {};
    sqlite3_stmt* insert = s.prepare("INSERT INTO r(d, k, n) VALUES(?1, ?2, ?2)");
    if (phase != kAdd) {
        s.exec("BEGIN");
        for (int32_t key : keys) s.run(insert, key, data);
        s.exec("COMMIT");
    }
    sqlite3_stmt* find = s.prepare("SELECT n, d FROM r WHERE k = ?1");
    sqlite3_stmt* forward = s.prepare("SELECT k, n, d FROM r ORDER BY k");
    sqlite3_stmt* backward = s.prepare("SELECT k, n, d FROM r ORDER BY k DESC");
    sqlite3_stmt* update = s.prepare("UPDATE r SET d = ?1 WHERE k = ?2");
    sqlite3_stmt* remove = s.prepare("DELETE FROM r WHERE k = ?1");
    const double start = cpuNow();
    s.exec("BEGIN");
    switch (phase) {
        case kAdd:
            for (int32_t key : keys) {
                data[0] = char(key);
                s.run(insert, key, data);
            }
            break;
        case kFind:
            for (int32_t key : keys)
                if (s.run(find, key, nullptr) != 1) s.ok = false;
            break;
        case kForward:
            sqlite3_reset(forward);
            while (sqlite3_step(forward) == SQLITE_ROW) {
            }
            break;
        case kBackward:
            sqlite3_reset(backward);
            while (sqlite3_step(backward) == SQLITE_ROW) {
            }
            break;
        case kUpdate:
            for (int32_t key : keys) s.run(update, key, "new data bytes");
            break;
        case kDelete:
            for (int32_t key : keys) s.run(remove, key, nullptr);
            break;
    }
    s.exec("COMMIT");
    const double seconds = cpuNow() - start;
    for (sqlite3_stmt* st : {insert, find, forward, backward, update, remove}) sqlite3_finalize(st);
    return s.ok ? seconds : -1;
}

// A peer's time for one phase, measured beside each run of the engine's, so
// that each ratio pairs two runs under the same load of the machine.
double peerSeconds(bool sqlite, Phase phase, bool random) {
    const std::vector<int32_t> keys = keysInOrder(random);
    return sqlite ? sqlitePhase(phase, keys) : bdbPhase(phase, keys);
}

// ---- The engine --------------------------------------------------------------

void check(int status, benchmark::State& state, const char* what) {
    if (status != kIxOk && status != kIxOtherRecord) state.SkipWithError(what);
}

void addAll(ixFile& f, const std::vector<int32_t>& keys, benchmark::State& state) {
    char data[kDataBytes] = {};
    int32_t record;
    for (int32_t key : keys) {
        data[0] = char(key);
        check(ixAddNumbered(&f, kKeyNumber, &key, data, sizeof data, &record), state, "ixAddNumbered failed");
    }
}

void runPhase(benchmark::State& state, Phase phase) {
    const bool random = state.range(0) != 0;
    const int mode = int(state.range(1));
    const std::vector<int32_t> keys = keysInOrder(random);
    ixStats cost;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDir dir;
        const std::string path = dir.file("bench.i");
        ixFile f;
        check(ixCreate(&f, path, 'E', kIxBigEndian, kKeys), state, "ixCreate failed");
        check(ixSetWriteMode(&f, kIxWriteDeferred), state, "ixSetWriteMode");
        if (phase != kAdd) addAll(f, keys, state);
        check(ixFlush(&f), state, "ixFlush");
        check(ixSetWriteMode(&f, mode), state, "ixSetWriteMode");
        const ixStats before = f.stats;
        char buffer[64];
        state.ResumeTiming();
        const double start = cpuNow();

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
                    check(ixUpdateCurrent(&f, kKeyNumber, "new data bytes", kDataBytes), state, "ixUpdateCurrent");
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

        seconds += cpuNow() - start;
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
    const double mine = seconds / runs;
    const double bdb = peerSeconds(false, phase, random);
    const double sqlite = peerSeconds(true, phase, random);
    if (bdb > 0) state.counters["vs_bdb"] = mine / bdb;
    if (sqlite > 0) state.counters["vs_sqlite"] = mine / sqlite;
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

// The peers alone, for their own rates.
void peerPhase(benchmark::State& state, bool sqlite, Phase phase) {
    const bool random = state.range(0) != 0;
    const std::vector<int32_t> keys = keysInOrder(random);
    for (auto _ : state) {
        double t = sqlite ? sqlitePhase(phase, keys) : bdbPhase(phase, keys);
        if (t < 0) {
            state.SkipWithError("the peer failed");
            break;
        }
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

#define QW_PEER_BENCH(name, sqlite, phase)                                                          \
    BENCHMARK_CAPTURE(peerPhase, name, sqlite, phase)->ArgNames({"random"})->Arg(0)->Arg(1)->Iterations(1) \
        ->UseManualTime()->Unit(benchmark::kMillisecond)

QW_PEER_BENCH(bdbAdd, false, kAdd);
QW_PEER_BENCH(bdbFind, false, kFind);
QW_PEER_BENCH(bdbWalkForward, false, kForward);
QW_PEER_BENCH(bdbWalkBackward, false, kBackward);
QW_PEER_BENCH(bdbUpdate, false, kUpdate);
QW_PEER_BENCH(bdbDelete, false, kDelete);
QW_PEER_BENCH(sqliteAdd, true, kAdd);
QW_PEER_BENCH(sqliteFind, true, kFind);
QW_PEER_BENCH(sqliteWalkForward, true, kForward);
QW_PEER_BENCH(sqliteWalkBackward, true, kBackward);
QW_PEER_BENCH(sqliteUpdate, true, kUpdate);
QW_PEER_BENCH(sqliteDelete, true, kDelete);

// ---- Durable adds ------------------------------------------------------------

double sqliteDurableSeconds() {
    ScratchDir dir;
    Sqlite s(dir.file("durable.sqlite"), "FULL");
    sqlite3_stmt* insert = s.prepare("INSERT INTO r(d, k, n) VALUES(?1, ?2, ?2)");
    char data[kDataBytes] = {};
    const double start = wallNow();
    for (int i = 0; i < kDurableRecords; ++i) s.run(insert, i * 7 + 1, data);
    const double seconds = wallNow() - start;
    sqlite3_finalize(insert);
    return s.ok ? seconds : -1;
}

void indexDurableAdd(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDir dir;
        ixFile f;
        check(ixCreate(&f, dir.file("durable.i"), 'E', kIxBigEndian, kKeys), state, "ixCreate failed");
        char data[kDataBytes] = {};
        int32_t record;
        state.ResumeTiming();
        const double start = wallNow();
        for (int i = 0; i < kDurableRecords; ++i) {
            int32_t key = i * 7 + 1;
            check(ixAddNumbered(&f, kKeyNumber, &key, data, sizeof data, &record), state, "ixAddNumbered failed");
        }
        seconds += wallNow() - start;
        state.PauseTiming();
        check(ixClose(&f), state, "ixClose");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDurableRecords);
    const double sqlite = sqliteDurableSeconds();
    if (sqlite > 0) state.counters["vs_sqlite_wal_full"] = seconds / double(state.iterations()) / sqlite;
}
BENCHMARK(indexDurableAdd)->Iterations(1)->Unit(benchmark::kMillisecond);

void sqliteDurableAdd(benchmark::State& state) {
    for (auto _ : state) {
        double t = sqliteDurableSeconds();
        if (t < 0) {
            state.SkipWithError("the peer failed");
            break;
        }
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDurableRecords);
}
BENCHMARK(sqliteDurableAdd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
