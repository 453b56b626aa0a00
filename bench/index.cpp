// The indexed-file engine beside Berkeley DB's B-tree and SQLite on the
// same records (int32 keys, 14 bytes of data) in the same run, at 10,000,
// 100,000 and 1,000,000 records, keys in order or shuffled.
//
// How the three are paired:
// - Equal caches: in the batch phases the engine's file is mapped (its
//   deferred write mode); a file of up to 6 MB (three quarters of its 8 MB
//   node cache: up to 100,000 records) is read into that cache by calls,
//   32 nodes a call, and a larger one is read from the mapping, that is
//   from the system's file cache, without a call; the nodes it writes of a
//   file of up to 64 MB (every size here) wait in its write-behind area,
//   as a peer's cache keeps the pages it changed until the sync, and its
//   flush writes each run of them by one call.  The
//   peers get the same at every size: SQLite maps its file too (PRAGMA
//   mmap_size, beyond the largest file), and each peer's cache holds its
//   whole file: 8 MB up to 100,000 records, 64 MB at 1,000,000 (SQLite's
//   cache_size; Berkeley DB, which reads a file it writes only through its
//   own cache, in an environment of its own with that cache,
//   DB_ENV->set_cachesize).  Each side's time runs from the batch's first
//   call to the end of its flush; opening and closing are not timed for
//   any side (the engine's flush gives its mapping up, and is timed; after
//   finds only it writes and flushes nothing, as neither peer's sync or
//   commit does for a file it did not change).  In
//   the durable phases the engine reads every node its 8 MB node cache
//   misses by a call: there SQLite does not map its file, and both peers'
//   caches are 8 MB.  Every timed run opens its file anew, so each side
//   starts with an empty cache of its own (the system's file cache is warm
//   for all three).
// - Equal memory: the engine's node cache, pool and write-behind area live
//   for the process, while each peer makes its cache anew at every opening
//   (Berkeley DB a private environment region of 8 or 64 MB, SQLite a
//   connection's page cache).  So that no side pays the system for fresh
//   pages the others reuse, the process's allocator keeps what is freed
//   for the next allocation (no separate mappings for large blocks, no
//   memory given back to the system: mallopt M_MMAP_MAX 0 and
//   M_TRIM_THRESHOLD at its largest, set before anything runs): a peer's
//   cache of the second run on lies in memory the first run touched, as
//   the engine's does.  What still costs page faults is each side's own
//   choice (the engine's and SQLite's mappings of their files).  The
//   counters faults_engine, faults_bdb and faults_sqlite give each side's
//   minor page faults per timed run.
// - Equal durability.  Batch phases (indexBatch): the engine in its deferred
//   write mode, Berkeley DB without a log, SQLite without a journal; each
//   phase ends with one flush to the disk (ixFlush, DB->sync, COMMIT with
//   synchronous=FULL).  None of the three survives a crash mid-batch, and
//   all three have everything on the disk after it.  They are timed in
//   processor time (user and system), so other work on the machine does
//   not tilt the ratios.  Durable changes (indexDurable): the engine in
//   write mode 1 (the bank store's batch mode) or 3 (its normal mode), each
//   flushing the disk once per change, beside Berkeley DB committing each
//   change in a transaction of its own (log flushed at commit) and SQLite in
//   WAL mode with synchronous=FULL committing each change; 200 adds into a
//   file already holding the records, timed by the clock, as they wait for
//   the disk, in a folder on the disk (QW_BENCH_DISK_DIR, else /var/tmp;
//   never a RAM disk).
// - Five pairs: each pair runs the engine, then Berkeley DB, then SQLite,
//   on fresh files for adds and on a file built once per side for the
//   other phases; below 300,000 records a pair repeats that in turn until
//   300,000 records were handled, and sums each side's times.  The
//   counters vs_bdb and vs_sqlite are the median of the engine's time over
//   the peer's (at or below 1 the engine is at least as fast), with _min
//   and _max the spread over the pairs; nodeReads (read calls, those
//   through the mapping not counted) and nodeWrites are the engine's per
//   run, the milliseconds each side's median per pair.
//
// Goals: random finds and random adds at most 0.7 of both peers at every
// size.
//
// The batch files go to QW_BENCH_DIR when set, else the system's temporary
// folder.
#include <benchmark/benchmark.h>

#include <db.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bank/index/ixFile.h"
#include "bench/benchPairs.h"

namespace {

constexpr int kPairs = 5;
constexpr int kDurableChanges = 200;
constexpr int kKeyNumber = 2;
constexpr int kDataBytes = 14;
constexpr uint32_t kCacheBytes = 8u << 20;  // the engine's node cache; the peers' in durable phases
constexpr int64_t kSqliteMapBytes = int64_t(1) << 30;  // beyond the largest file

// The peers' cache in the batch phases: one that holds the whole file.
uint32_t wholeFileCacheBytes(int records) { return records <= 100000 ? kCacheBytes : 64u << 20; }
const ixKeyDesc kKeys[] = {{kKeyNumber, kIxKeyLong, nullptr}, {0, 0, nullptr}};

enum Phase { kAdd, kFind, kForward, kBackward, kUpdate, kDelete };

// Keys 1, 4, 7, ... (gaps between keys, as chapter ids leave them), in order
// or shuffled.
std::vector<int32_t> keysInOrder(int count, bool random) {
    std::vector<int32_t> keys(size_t(count), 0);
    std::iota(keys.begin(), keys.end(), 0);
    for (int32_t& k : keys) k = k * 3 + 1;
    if (random) std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
    return keys;
}

// A private folder under base, removed when done.
class ScratchDir {
public:
    explicit ScratchDir(const std::filesystem::path& base) {
        std::string pattern = (base / "qwbench-index-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(dir_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::filesystem::path batchBase() {
    const char* base = std::getenv("QW_BENCH_DIR");
    return base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
}

std::filesystem::path diskBase() {
    const char* base = std::getenv("QW_BENCH_DISK_DIR");
    return base ? std::filesystem::path(base) : std::filesystem::path("/var/tmp");
}

// Keys as big-endian bytes, so that byte order is key order for Berkeley DB.
void bigEndian(int32_t key, unsigned char out[4]) {
    out[0] = uint8_t(uint32_t(key) >> 24);
    out[1] = uint8_t(uint32_t(key) >> 16);
    out[2] = uint8_t(uint32_t(key) >> 8);
    out[3] = uint8_t(key);
}

// One side of a pair: a store of key -> data records in a file.  Every call
// answers false when something failed.
class Side {
public:
    virtual ~Side() = default;
    virtual const char* name() const = 0;
    // A new file, or the existing one, opened with an empty cache; durable:
    // each change reaches the disk before it returns.
    virtual bool open(const std::string& path, bool create, bool durable) = 0;
    virtual bool close() = 0;
    virtual bool begin() { return true; }
    virtual bool finish() = 0;  // the batch's end: everything on the disk
    virtual bool add(int32_t key, const char* data) = 0;
    virtual bool find(int32_t key) = 0;
    virtual int walk(bool forward) = 0;  // records met, -1 on failure
    virtual bool update(int32_t key, const char* data) = 0;
    virtual bool remove(int32_t key) = 0;
    // The cache a peer opens its file with.
    uint32_t cacheBytes = kCacheBytes;
};

class OurSide : public Side {
public:
    explicit OurSide(int durableMode) : durableMode_(durableMode) {}
    const char* name() const override { return "engine"; }
    bool open(const std::string& path, bool create, bool durable) override {
        ixStatus st = create ? ixCreate(&f_, path, 'E', kIxBigEndian, kKeys)
                        : ixOpen(&f_, path, 'E', kIxAccessReadWrite, kKeys);
        return st == kIxOk && ixSetWriteMode(&f_, durable ? durableMode_ : kIxWriteDeferred) == kIxOk;
    }
    bool close() override { return ixClose(&f_) == kIxOk; }
    bool finish() override { return ixFlush(&f_) == kIxOk; }
    bool add(int32_t key, const char* data) override {
        int32_t record;
        return ixAddNumbered(&f_, kKeyNumber, &key, data, kDataBytes, &record) == kIxOk;
    }
    bool find(int32_t key) override {
        char buffer[64];
        return found(ixFind(&f_, kKeyNumber, &key, 0, buffer, sizeof buffer));
    }
    int walk(bool forward) override {
        char buffer[64];
        int n = 0;
        ixStatus st;
        for (st = forward ? ixFirst(&f_, kKeyNumber, buffer, sizeof buffer) : ixLast(&f_, kKeyNumber, buffer, sizeof buffer);
             st == kIxOk;
             st = forward ? ixNext(&f_, kKeyNumber, buffer, sizeof buffer) : ixPrevious(&f_, kKeyNumber, buffer, sizeof buffer))
            ++n;
        return st == kIxNoMoreRecords ? n : -1;
    }
    bool update(int32_t key, const char* data) override {
        return found(ixFind(&f_, kKeyNumber, &key, 0, nullptr, 0)) &&
               ixUpdateCurrent(&f_, kKeyNumber, data, kDataBytes) == kIxOk;
    }
    bool remove(int32_t key) override {
        return found(ixFind(&f_, kKeyNumber, &key, 0, nullptr, 0)) && ixDeleteCurrent(&f_, kKeyNumber) == kIxOk;
    }
    const ixStats& stats() const { return f_.stats; }

private:
    // Found under the record number given, or (record number 0) another.
    static bool found(ixStatus st) { return ixFound(st); }
    ixFile f_;
    int durableMode_;
};

class BdbSide : public Side {
public:
    const char* name() const override { return "Berkeley DB"; }
    ~BdbSide() override { static_cast<void>(close()); }  // a measurement's tidy-up
    bool open(const std::string& path, bool create, bool durable) override {
        // The environment's home is the file's folder; its regions live in
        // the process's memory.
        const std::string home = std::filesystem::path(path).parent_path().string();
        const std::string file = std::filesystem::path(path).filename().string();
        if (db_env_create(&env_, 0) != 0) return false;
        env_->set_errfile(env_, stderr);
        if (env_->set_cachesize(env_, 0, cacheBytes, 1) != 0) return false;
        uint32_t flags = DB_CREATE | DB_PRIVATE | DB_INIT_MPOOL;
        if (durable) flags |= DB_INIT_TXN | DB_INIT_LOG | DB_INIT_LOCK;
        if (env_->open(env_, home.c_str(), flags, 0) != 0) return false;
        if (db_create(&db_, env_, 0) != 0) return false;
        const uint32_t openFlags = (create ? DB_CREATE : 0) | (durable ? DB_AUTO_COMMIT : 0);
        return db_->open(db_, nullptr, file.c_str(), nullptr, DB_BTREE, openFlags, 0644) == 0;
    }
    bool close() override {
        bool ok = true;
        if (db_ != nullptr) ok = db_->close(db_, 0) == 0 && ok;
        if (env_ != nullptr) ok = env_->close(env_, 0) == 0 && ok;
        db_ = nullptr;
        env_ = nullptr;
        return ok;
    }
    bool finish() override { return db_->sync(db_, 0) == 0; }
    bool add(int32_t key, const char* data) override { return put(key, data, DB_NOOVERWRITE); }
    bool find(int32_t key) override {
        unsigned char k[4];
        bigEndian(key, k);
        char buffer[64];
        DBT dk{}, dd{};
        dk.data = k;
        dk.size = 4;
        dd.data = buffer;
        dd.ulen = sizeof buffer;
        dd.flags = DB_DBT_USERMEM;
        return db_->get(db_, nullptr, &dk, &dd, 0) == 0;
    }
    int walk(bool forward) override {
        DBC* cursor = nullptr;
        if (db_->cursor(db_, nullptr, &cursor, 0) != 0) return -1;
        DBT dk{}, dd{};
        int n = 0, st;
        for (st = cursor->get(cursor, &dk, &dd, forward ? DB_FIRST : DB_LAST); st == 0;
             st = cursor->get(cursor, &dk, &dd, forward ? DB_NEXT : DB_PREV))
            ++n;
        cursor->close(cursor);
        return st == DB_NOTFOUND ? n : -1;
    }
    bool update(int32_t key, const char* data) override { return put(key, data, 0); }
    bool remove(int32_t key) override {
        unsigned char k[4];
        bigEndian(key, k);
        DBT dk{};
        dk.data = k;
        dk.size = 4;
        return db_->del(db_, nullptr, &dk, 0) == 0;
    }

private:
    bool put(int32_t key, const char* data, uint32_t flags) {
        unsigned char k[4];
        bigEndian(key, k);
        DBT dk{}, dd{};
        dk.data = k;
        dk.size = 4;
        dd.data = const_cast<char*>(data);
        dd.size = kDataBytes;
        return db_->put(db_, nullptr, &dk, &dd, flags) == 0;
    }
    DB_ENV* env_ = nullptr;
    DB* db_ = nullptr;
};

class SqliteSide : public Side {
public:
    const char* name() const override { return "SQLite"; }
    ~SqliteSide() override { static_cast<void>(close()); }  // a measurement's tidy-up
    bool open(const std::string& path, bool create, bool durable) override {
        ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK;
        exec(durable ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=OFF");
        exec("PRAGMA synchronous=FULL");
        exec(("PRAGMA cache_size=-" + std::to_string(cacheBytes / 1024)).c_str());  // in KiB
        exec(("PRAGMA mmap_size=" + std::to_string(durable ? 0 : kSqliteMapBytes)).c_str());
        if (create) exec("CREATE TABLE r(k INTEGER PRIMARY KEY, n INTEGER, d BLOB)");
        insert_ = prepare("INSERT INTO r(d, k, n) VALUES(?1, ?2, ?2)");
        find_ = prepare("SELECT n, d FROM r WHERE k = ?1");
        forward_ = prepare("SELECT k, n, d FROM r ORDER BY k");
        backward_ = prepare("SELECT k, n, d FROM r ORDER BY k DESC");
        update_ = prepare("UPDATE r SET d = ?1 WHERE k = ?2");
        remove_ = prepare("DELETE FROM r WHERE k = ?1");
        return ok_;
    }
    bool close() override {
        for (sqlite3_stmt** st : {&insert_, &find_, &forward_, &backward_, &update_, &remove_}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        if (db_ != nullptr && sqlite3_close(db_) != SQLITE_OK) ok_ = false;
        db_ = nullptr;
        return ok_;
    }
    bool begin() override { return exec("BEGIN"); }
    bool finish() override { return exec("COMMIT"); }
    bool add(int32_t key, const char* data) override { return run(insert_, key, data) == 0; }
    bool find(int32_t key) override { return run(find_, key, nullptr) == 1; }
    int walk(bool forward) override {
        sqlite3_stmt* st = forward ? forward_ : backward_;
        sqlite3_reset(st);
        int n = 0, rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++n;
        return rc == SQLITE_DONE ? n : -1;
    }
    bool update(int32_t key, const char* data) override { return run(update_, key, data) == 0 && changed(); }
    bool remove(int32_t key) override { return run(remove_, key, nullptr) == 0 && changed(); }

private:
    bool exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ok_ = false;
        return ok_;
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) ok_ = false;
        return st;
    }
    bool changed() { return sqlite3_changes(db_) == 1; }
    // Runs a statement with a key (and data) to its end: the rows, -1 on failure.
    int run(sqlite3_stmt* st, int32_t key, const char* data) {
        sqlite3_reset(st);
        int column = 1;
        if (data != nullptr) sqlite3_bind_blob(st, column++, data, kDataBytes, SQLITE_STATIC);
        sqlite3_bind_int(st, column, key);
        int rows = 0, rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++rows;
        return rc == SQLITE_DONE ? rows : -1;
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr, *find_ = nullptr, *forward_ = nullptr, *backward_ = nullptr, *update_ = nullptr,
                 *remove_ = nullptr;
    bool ok_ = true;
};

char* recordData(int32_t key) {
    static char data[kDataBytes] = {};
    data[0] = char(key);
    data[1] = char(key >> 8);
    return data;
}

bool addAll(Side& s, const std::vector<int32_t>& keys) {
    for (int32_t key : keys)
        if (!s.add(key, recordData(key))) return false;
    return true;
}

// A file of the records, built and closed.
bool build(Side& s, const std::string& path, const std::vector<int32_t>& keys, bool durable) {
    if (!s.open(path, true, false) || !s.begin() || !addAll(s, keys) || !s.finish() || !s.close()) return false;
    if (!durable) return true;
    // A durable side's file is opened once as such before it is timed, so
    // that its log or write-ahead file exists.
    return s.open(path, false, true) && s.close();
}

// Minor page faults of the process so far.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Processor seconds of one batch phase on the side, or -1 when a call
// failed.  Adds go into a new file; the other phases open the file built at
// path (built here first when missing).
// *faults gains the run's minor page faults.
double batchRun(Side& s, Phase phase, const std::vector<int32_t>& keys, const std::string& path, bool& built,
                double* faults, ixStats* cost = nullptr) {
    if (phase == kAdd) {
        std::filesystem::remove(path);
        if (!s.open(path, true, false)) return -1;
    } else {
        if (!built && !build(s, path, keys, false)) return -1;
        built = true;
        if (!s.open(path, false, false)) return -1;
    }
    auto* ours = dynamic_cast<OurSide*>(&s);
    const ixStats before = ours ? ours->stats() : ixStats{};
    const long faultsBefore = minorFaults();
    const double start = benchCpuNow();
    bool ok = s.begin();
    switch (phase) {
        case kAdd: ok = ok && addAll(s, keys); break;
        case kFind:
            for (int32_t key : keys) ok = s.find(key) && ok;
            break;
        case kForward:
        case kBackward: ok = ok && s.walk(phase == kForward) == int(keys.size()); break;
        case kUpdate:
            for (int32_t key : keys) ok = s.update(key, "new data bytes") && ok;
            break;
        case kDelete:
            for (int32_t key : keys) ok = s.remove(key) && ok;
            break;
    }
    ok = s.finish() && ok;
    const double seconds = benchCpuNow() - start;
    *faults += double(minorFaults() - faultsBefore);
    if (ours != nullptr && cost != nullptr) {
        cost->nodeReads += ours->stats().nodeReads - before.nodeReads;
        cost->nodeWrites += ours->stats().nodeWrites - before.nodeWrites;
    }
    ok = s.close() && ok;
    if (phase == kDelete) {
        std::filesystem::remove(path);
        built = false;
    }
    return ok ? seconds : -1;
}

void reportSides(benchmark::State& state, const BenchPairs& bdb, const BenchPairs& sqlite) {
    bdb.report(state, "vs_bdb_");
    sqlite.report(state, "vs_sqlite_");
    state.counters["ms_engine"] = bdb.ours() * 1000;
    state.counters["ms_bdb"] = bdb.theirs() * 1000;
    state.counters["ms_sqlite"] = sqlite.theirs() * 1000;
}

// Arguments: phase, records, random order.
void indexBatch(benchmark::State& state) {
    const auto phase = Phase(state.range(0));
    const int records = int(state.range(1));
    const std::vector<int32_t> keys = keysInOrder(records, state.range(2) != 0);
    ScratchDir dir(batchBase());
    BenchPairs bdbPairs, sqlitePairs;
    ixStats cost;
    double faults[3] = {};  // engine, Berkeley DB, SQLite
    // Small files run the phase several times a pair, so that a pair takes
    // long enough for the clock and the machine's other work evens out.
    const int runs = std::max(1, 300000 / records);
    for (auto _ : state) {
        bool builtOurs = false, builtBdb = false, builtSqlite = false;
        for (int pair = 0; pair < kPairs; ++pair) {
            double mine = 0, bdbSeconds = 0, sqliteSeconds = 0;
            for (int run = 0; run < runs; ++run) {
                OurSide ours(kIxWriteDeferred);
                const double a = batchRun(ours, phase, keys, dir.file("engine.i"), builtOurs, &faults[0], &cost);
                BdbSide bdb;
                bdb.cacheBytes = wholeFileCacheBytes(records);
                const double b = batchRun(bdb, phase, keys, dir.file("bdb.db"), builtBdb, &faults[1]);
                SqliteSide sqlite;
                sqlite.cacheBytes = wholeFileCacheBytes(records);
                const double c = batchRun(sqlite, phase, keys, dir.file("sqlite.db"), builtSqlite, &faults[2]);
                if (a < 0 || b < 0 || c < 0) {
                    state.SkipWithError(a < 0 ? "the engine failed" : b < 0 ? "Berkeley DB failed" : "SQLite failed");
                    return;
                }
                mine += a;
                bdbSeconds += b;
                sqliteSeconds += c;
            }
            bdbPairs.add(mine, bdbSeconds);
            sqlitePairs.add(mine, sqliteSeconds);
            std::fprintf(stderr, "phase %d, %d records x %d, pair %d: engine %.1f ms, Berkeley DB %.1f ms, SQLite %.1f ms\n",
                         int(phase), records, runs, pair + 1, mine * 1000, bdbSeconds * 1000, sqliteSeconds * 1000);
        }
    }
    state.counters["nodeReads"] = double(cost.nodeReads) / (kPairs * runs);
    state.counters["nodeWrites"] = double(cost.nodeWrites) / (kPairs * runs);
    state.counters["faults_engine"] = faults[0] / (kPairs * runs);
    state.counters["faults_bdb"] = faults[1] / (kPairs * runs);
    state.counters["faults_sqlite"] = faults[2] / (kPairs * runs);
    reportSides(state, bdbPairs, sqlitePairs);
    state.SetItemsProcessed(int64_t(records) * kPairs * runs);
}
BENCHMARK(indexBatch)
    ->ArgNames({"phase", "records", "random"})
    ->ArgsProduct({{kAdd, kFind, kForward, kBackward, kUpdate, kDelete}, {10000, 100000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// New keys in the gaps the file's keys leave, kDurableChanges for each
// pair, in random order.
std::vector<int32_t> gapKeys(int records) {
    std::vector<int32_t> gaps(size_t(records) * 2);
    for (size_t i = 0; i < gaps.size(); ++i) gaps[i] = int32_t(i / 2 * 3 + (i % 2 == 0 ? 0 : 2));
    std::shuffle(gaps.begin(), gaps.end(), std::mt19937(54321));
    gaps.resize(size_t(kPairs) * kDurableChanges);
    return gaps;
}

// Wall seconds of kDurableChanges adds, each on the disk when it returns,
// into the durable file at path (built on the first pair); -1 on failure.
double durableRun(Side& s, const int32_t* adds, const std::vector<int32_t>& keys, const std::string& path,
                  bool& built) {
    if (!built && !build(s, path, keys, true)) return -1;
    built = true;
    if (!s.open(path, false, true)) return -1;
    const double start = benchWallNow();
    bool ok = true;
    for (int i = 0; i < kDurableChanges; ++i) ok = s.add(adds[i], recordData(adds[i])) && ok;
    const double seconds = benchWallNow() - start;
    ok = s.close() && ok;
    return ok ? seconds : -1;
}

// Arguments: the engine's write mode (1 or 3), records already in the file.
void indexDurable(benchmark::State& state) {
    const int mode = int(state.range(0));
    const int records = int(state.range(1));
    const std::vector<int32_t> keys = keysInOrder(records, true);
    const std::vector<int32_t> adds = gapKeys(records);
    ScratchDir dir(diskBase());
    BenchPairs bdbPairs, sqlitePairs;
    for (auto _ : state) {
        bool builtOurs = false, builtBdb = false, builtSqlite = false;
        for (int pair = 0; pair < kPairs; ++pair) {
            OurSide ours(mode);
            const double mine = durableRun(ours, &adds[size_t(pair) * kDurableChanges], keys, dir.file("engine.i"), builtOurs);
            BdbSide bdb;
            const double bdbSeconds = durableRun(bdb, &adds[size_t(pair) * kDurableChanges], keys, dir.file("bdb.db"), builtBdb);
            SqliteSide sqlite;
            const double sqliteSeconds = durableRun(sqlite, &adds[size_t(pair) * kDurableChanges], keys, dir.file("sqlite.db"), builtSqlite);
            if (mine < 0 || bdbSeconds < 0 || sqliteSeconds < 0) {
                state.SkipWithError(mine < 0 ? "the engine failed" : bdbSeconds < 0 ? "Berkeley DB failed" : "SQLite failed");
                return;
            }
            bdbPairs.add(mine, bdbSeconds);
            sqlitePairs.add(mine, sqliteSeconds);
            std::fprintf(stderr, "durable mode %d, %d records, pair %d: engine %.1f ms, Berkeley DB %.1f ms, SQLite %.1f ms\n",
                         mode, records, pair + 1, mine * 1000, bdbSeconds * 1000, sqliteSeconds * 1000);
        }
    }
    reportSides(state, bdbPairs, sqlitePairs);
    state.SetItemsProcessed(int64_t(kDurableChanges) * kPairs);
}
BENCHMARK(indexDurable)
    ->ArgNames({"mode", "records"})
    ->ArgsProduct({{kIxWriteBatch, kIxWriteThrough}, {10000, 100000, 1000000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Equal memory (see the top): freed memory stays with the process and
    // is reused, for every side alike.
    if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) != 1) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
