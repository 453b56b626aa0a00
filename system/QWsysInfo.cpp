/*
 * Answers for system facts, time and process exit from file-wide variables that callers can
 * replace, and does MulDiv arithmetic. A null function pointer means the real clock or the plain
 * exit is used.
 */
#include "system/QWsysInfo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace qwsys {

namespace {
SystemFacts gFacts;
uint32_t (*gTickSource)() = nullptr;
LocalTime (*gTimeSource)() = nullptr;
void (*gQuitHandler)(int) = nullptr;
}  // namespace

const SystemFacts& systemFacts() { return gFacts; }
void setSystemFacts(const SystemFacts& facts) { gFacts = facts; }
void resetSystemFacts() { gFacts = SystemFacts{}; }

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t q = p / c;
    int64_t r = p % c;
    // Round half away from zero, as Windows does.
    int64_t absR = r < 0 ? -r : r;
    // Widened before the negation, as INT32_MIN has no positive counterpart in 32 bits.
    int64_t absC = c < 0 ? -static_cast<int64_t>(c) : c;
    // Division truncates toward zero, so a remainder of half the divisor or more moves q one step
    // outward: -7 * 1 / 2 gives -3 remainder -1, then -4.
    if (absR * 2 >= absC) q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

uint32_t tickCount() {
    if (gTickSource) return gTickSource();
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setTickSource(uint32_t (*source)()) { gTickSource = source; }

LocalTime localTime() {
    if (gTimeSource) return gTimeSource();
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

void setLocalTimeSource(LocalTime (*source)()) { gTimeSource = source; }

void quitProcess(int exitCode) {
    // A handler that returns does not cancel the exit. Streams are flushed by hand because _Exit
    // runs no exit handlers or static destructors.
    if (gQuitHandler) gQuitHandler(exitCode);
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void setQuitHandler(void (*handler)(int)) { gQuitHandler = handler; }

}  // namespace qwsys
