#!/usr/bin/env bash
# Installs what is needed, builds Quizwright and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQW_TESTS=OFF -DQW_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"

program="$build/app/quizwright"
if [[ -x "$program" ]]; then
  exec "$program" "$@"
fi
echo "Built everything; the program itself cannot start yet (its start-up is not written)."
