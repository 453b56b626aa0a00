#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each with libFuzzer.
#
#   tools/fuzz.sh SECONDS [TARGET...]      targets: lzw storeddoc resources
#                                          index bank oldbank bmp shortcut test
#                                          wmf question docuse clipboard help
#                                          picturepaste textimport docexport apptest
#
# Builds the fuzz programs with clang in build-fuzz (AddressSanitizer,
# UndefinedBehaviorSanitizer, libFuzzer), then fuzzes each target starting
# from its kept inputs (fuzz/corpus/<target>, fuzz/regressions/<target>).
# New coverage goes to build-fuzz/corpus/<target>; a crashing input is left
# in build-fuzz/crashes/<target>/.  Once mended, copy the input into
# fuzz/regressions/<target>/ so that the test command replays it for good.
# FUZZ_JOBS sets the parallel build and run jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(lzw storeddoc resources index bank oldbank bmp shortcut test wmf question docuse clipboard help picturepaste textimport docexport apptest)
jobs=${FUZZ_JOBS:-2}

scripts/install-deps.sh --fuzz
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQW_SANITIZE=ON -DQW_FUZZ=ON -DQW_TESTS=OFF -DQW_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  crashes=$build/crashes/$t
  mkdir -p "$corpus" "$crashes"
  seeds=(fuzz/corpus/$t)
  [[ -d fuzz/regressions/$t ]] && seeds+=(fuzz/regressions/$t)
  echo "== $t: $seconds s"
  if ! "$build/fuzz/fuzz_$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb=4096 \
      -timeout=20 -artifact_prefix="$crashes/" -print_final_stats=1 >"$build/fuzz-$t.log" 2>&1; then
    echo "   FOUND a failing input: $(ls -t "$crashes" | head -1) (log: $build/fuzz-$t.log)"
    status=1
  fi
  grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "$build/fuzz-$t.log" | sed 's/^/   /' || true
done
exit $status
