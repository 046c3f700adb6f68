#!/usr/bin/env bash
# Runs the whole Windows test suite RUNS times the way the test command runs it: CTest with as many
# tests at once as the machine has cores and the output of each failing test shown, each time
# from a new Wine prefix and with the tests discovered anew, as on a fresh machine. With
# --after-native, every other run (the even ones) comes right after the native presets' tests, as
# the Windows tests do in the test command. Prints, per run, whether it came after the native
# tests, how long wine_start and the suite took and whether the run passed; exits non-zero if any
# run failed. A run also fails if a Windows process outlives the suite with a pipe for its
# standard error, the way one holding CTest's output would.
# Usage: scripts/stress-windows.sh [--after-native] [RUNS]   (default: 10 runs)
# PTIOLITE_BUILD_JOBS, if set, limits the compilers at once of the builds before the first run.
set -euo pipefail
PTIOLITE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PTIOLITE_ROOT"

after_native=no
if [ "${1:-}" = --after-native ]; then
  after_native=yes
  shift
fi
runs=${1:-10}
jobs=$(nproc)
build_jobs=${PTIOLITE_BUILD_JOBS:-$jobs}
native_presets=(linux linux-clang linux-sanitize linux-tsan)

presets=(windows)
purposes=(native windows)
if [ "$after_native" = yes ]; then
  presets+=("${native_presets[@]}")
  purposes+=(clang python python-tests)
fi
scripts/setup.sh "${purposes[@]}"
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$build_jobs" >/dev/null
done

work=build/wine-stress
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=scripts/wine.sh
source scripts/wine.sh
trap wine_stop EXIT

now() { date +%s.%N; }
seconds_since() { awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.1f", to - from }'; }

# The Windows processes of the current prefix whose standard error is a pipe: wine_start gives
# the ones it starts none, so these were started by a test and outlived it.
stray_processes() {
  local proc pid stderr
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == /usr/lib/wine/* ]] || continue
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" ||
      continue
    stderr=$(readlink "/proc/$pid/fd/2" 2>/dev/null) || continue
    [[ $stderr == pipe:* ]] || continue
    echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null) (standard error: $stderr)"
  done
}

row() { printf '%3s  %12s  %10s  %6s  %s' "$@"; }

failures=0
rows=()
for run in $(seq 1 "$runs"); do
  log=$work/run-$run.log
  : >"$log"
  result=pass
  native=no
  if [ "$after_native" = yes ] && [ $((run % 2)) -eq 0 ]; then
    native=yes
    for preset in "${native_presets[@]}"; do
      echo "=== $preset: test" >>"$log"
      ctest --preset "$preset" -j "$jobs" --output-on-failure >>"$log" 2>&1 ||
        { result="fail ($preset)"; }
    done
  fi

  export WINEPREFIX=$PTIOLITE_ROOT/$work/prefix-$run
  # The lists of tests that CTest discovered last time: without them it asks every program anew.
  find build/windows/tests -name '*_tests.cmake' -delete
  echo "=== windows: test" >>"$log"
  started=$(now)
  if wine_start >>"$log" 2>&1; then
    start_seconds=$(seconds_since "$started")
    started=$(now)
    ctest --preset windows -j "$jobs" --output-on-failure >>"$log" 2>&1 || result=fail
    suite_seconds=$(seconds_since "$started")
    strays=$(stray_processes)
    if [ -n "$strays" ]; then
      result=fail
      echo "Windows processes that outlived the suite: $strays" >>"$log"
    fi
  else
    start_seconds=$(seconds_since "$started")
    suite_seconds=-
    result=fail
  fi
  wine_stop
  rm -rf "$WINEPREFIX"

  [ "$result" = pass ] || failures=$((failures + 1))
  rows+=("$(row "$run" "$native" "$start_seconds" "$suite_seconds" "$result")")
  echo "${rows[-1]}$([ "$result" = pass ] || echo "  (see $log)")"
done

echo
echo "whether a run came right after the native presets' tests, and the seconds that wine_start"
echo "and the suite took ($jobs tests at once):"
row run "after native" wine_start suite result
echo
printf '%s\n' "${rows[@]}"
echo "$failures of $runs runs failed"
[ "$failures" -eq 0 ]
