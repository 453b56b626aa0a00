#!/usr/bin/env bash
# Installs what is needed, builds the test configuration (sanitizers on,
# warnings as errors) and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh --tests

build=build-test
# The compiler cache keys objects by paths relative to the checkout, so a new
# clone of the same sources builds from the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQW_SANITIZE=ON -DQW_WERROR=ON -DQW_TESTS=ON -DQW_BENCH=ON -DQW_LINE_TABLES=ON
cmake --build "$build" --parallel "$(nproc)"

# CTest starts the longest tests first when it knows their times: a first
# run takes them from the times kept in the sources (CTest keeps its own
# from then on).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -s "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/CTestCostData.txt "$costs"
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
