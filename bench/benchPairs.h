// Paired timing: the engine and its peer timed in turn on the same work,
// each pair giving one ratio (ours over the peer's); the median is the
// figure, the lowest and highest the spread.  Processor time where the
// other work sharing the machine would otherwise blur it, wall time where
// the disk is part of what is measured.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <cstdio>
#include <vector>

#include <time.h>

inline double benchCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double benchWallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class BenchPairs {
public:
    // One pair's seconds, ours and the peer's.
    void add(double ours, double theirs) {
        ratios_.push_back(ours / theirs);
        ours_.push_back(ours);
        theirs_.push_back(theirs);
    }
    size_t count() const { return ratios_.size(); }
    double ratio() const { return median(ratios_); }
    double ratioMin() const { return ratios_.empty() ? 0 : *std::min_element(ratios_.begin(), ratios_.end()); }
    double ratioMax() const { return ratios_.empty() ? 0 : *std::max_element(ratios_.begin(), ratios_.end()); }
    double ours() const { return median(ours_); }
    double theirs() const { return median(theirs_); }

    // The counters ratio, ratio_min and ratio_max.
    void report(benchmark::State& state, const char* prefix = "") const {
        const std::string p = prefix;
        state.counters[p + "ratio"] = ratio();
        state.counters[p + "ratio_min"] = ratioMin();
        state.counters[p + "ratio_max"] = ratioMax();
    }

private:
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::vector<double> ratios_, ours_, theirs_;
};
