// The main of a benchmark that draws through Qt (its own drawing layer or a
// Qt peer): offscreen unless the caller's environment says otherwise, with
// one GUI application object for the whole run.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>

// `first`, when given, runs once before the benchmarks (a paired report of
// its own).
inline int benchMainWithQt(int argc, char** argv, void (*first)() = nullptr) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (first) first();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
