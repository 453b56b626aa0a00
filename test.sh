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
  -DQW_SANITIZE=ON -DQW_WERROR=ON -DQW_TESTS=ON -DQW_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
