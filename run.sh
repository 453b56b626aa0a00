#!/usr/bin/env bash
# Installs what is needed, builds Quizwright when anything changed and starts
# it.  Its arguments go to the program: a bank ("NAME.1" or "NAME.i"), a test
# ("NAME.tst") or a shortcut to one, taken from the folder run.sh is run in.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

"$here/scripts/install-deps.sh"

build="$here/build"
# Configured once: from then on ninja reruns CMake itself when a
# CMakeLists.txt changes, and rebuilds only what changed (mostly nothing).
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_TESTS=OFF -DQW_BENCH=OFF
fi
# The program with its resource file, help and print module, and qwtool;
# the tests and benchmarks are test.sh's.
cmake --build "$build" --parallel "$(nproc)" --target quizwright qwtool qw_layout_check

exec "$build/app/quizwright" "$@"
