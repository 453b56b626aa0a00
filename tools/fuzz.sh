#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each with libFuzzer.
#
#   tools/fuzz.sh SECONDS [TARGET...]      targets: lzw storeddoc resources
#                                          index bank oldbank bmp shortcut test
#                                          wmf question docuse clipboard help
#                                          picturepaste textimport docexport apptest
#                                          chapterimport otherclipboard appbank
#
# Builds the fuzz programs with clang in build-fuzz (AddressSanitizer,
# UndefinedBehaviorSanitizer, libFuzzer), then fuzzes each target starting
# from its kept inputs (fuzz/corpus/<target>, fuzz/regressions/<target>).
# New coverage goes to build-fuzz/corpus/<target>; a crashing input is left
# in build-fuzz/crashes/<target>/.  Once mended, copy the input into
# fuzz/regressions/<target>/ so that the test command replays it for good.
# FUZZ_JOBS sets the parallel build jobs and how many targets run at once
# (default 2).  Scratch files go to /dev/shm when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(lzw storeddoc resources index bank oldbank bmp shortcut test wmf question docuse clipboard help picturepaste textimport docexport apptest chapterimport otherclipboard appbank)
jobs=${FUZZ_JOBS:-2}

scripts/install-deps.sh --fuzz
build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQW_SANITIZE=ON -DQW_FUZZ=ON -DQW_TESTS=OFF -DQW_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

export QT_QPA_PLATFORM=offscreen
# Scratch banks and tests go to a RAM disk when there is one: an input is
# timed for what the program does with it, not for the disk's syncs.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target: fuzz it, then print its summary in one piece (targets may run
# side by side).  An input slower than 2 s is reported as slow; no single
# allocation may pass 256 MB.
fuzz_one() {
  local t=$1 corpus=$build/corpus/$1 crashes=$build/crashes/$1 out
  mkdir -p "$corpus" "$crashes"
  local seeds=(fuzz/corpus/$t)
  [[ -d fuzz/regressions/$t ]] && seeds+=(fuzz/regressions/$t)
  # Import text is whole files: its inputs may grow well past the seeds
  # from the start (libFuzzer otherwise keeps near the largest seed).
  local options=()
  [[ $t == textimport ]] && options=(-max_len=16384 -len_control=0)
  # The frame's targets leave the window system's queued work behind each
  # input (deferred deletes, layout animations: no event loop runs), so
  # every input has more allocations than frees, and libFuzzer would run
  # each again and scan the whole heap for leaks (a thousand times, most of
  # a 10-minute run).  The leak check at the end of the run stays.
  [[ $t == apptest || $t == appbank ]] && options=(-detect_leaks=0)
  local failed=0
  "$build/fuzz/fuzz_$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb=4096 \
      -malloc_limit_mb=256 -timeout=20 -artifact_prefix="$crashes/" -print_final_stats=1 "${options[@]}" \
      >"$build/fuzz-$t.log" 2>&1 || failed=1
  out="== $t: $seconds s"$'\n'
  if [[ $failed == 1 ]]; then
    out+="   FOUND a failing input: $(ls -t "$crashes" | head -1) (log: $build/fuzz-$t.log)"$'\n'
  fi
  out+=$(grep -E "^stat::(number_of_executed_units|new_units_added|slowest_unit_time_sec|peak_rss_mb)" \
      "$build/fuzz-$t.log" | awk '!seen[$0]++' | sed 's/^/   /' || true)
  local slowest
  # A run that found an input prints its stats more than once: the largest.
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$build/fuzz-$t.log" | sort -n | tail -1)
  if [[ -n $slowest && $slowest -ge 2 ]]; then out+=$'\n'"   SLOW: an input took $slowest s"; failed=1; fi
  echo "$out"
  return $failed
}

status=0
running=0
for t in "${targets[@]}"; do
  if (( running >= jobs )); then wait -n || status=1; running=$((running - 1)); fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while (( running > 0 )); do wait -n || status=1; running=$((running - 1)); done
exit $status
