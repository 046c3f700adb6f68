#!/usr/bin/env bash
# Runs the whole Windows test suite RUNS times, each time from a new Wine prefix and with the
# tests discovered anew, as on a fresh machine; every other run with a clean native build running
# beside it. Prints, per run, how long the native build, wine_start and the suite took and
# whether the run passed; exits non-zero if any run failed. A run also fails if a Windows process
# outlives the suite with a pipe for its standard error, the way one holding CTest's output would.
# Usage: scripts/stress-windows.sh [RUNS [JOBS]]   (default: 10 runs; 3 jobs for CTest and build)
set -euo pipefail
PTIOLITE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PTIOLITE_ROOT"
runs=${1:-10}
jobs=${2:-3}

scripts/setup.sh native windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" >/dev/null
cmake --preset linux >/dev/null

work=build/wine-stress
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=scripts/wine.sh
source scripts/wine.sh

# The native build beside a run runs in a process group of its own, so that an interrupted
# stress run can end it with its compilers.
native_build=
cleanup() {
  wine_stop
  [ -z "$native_build" ] || kill -- "-$native_build" 2>/dev/null || true
}
trap cleanup EXIT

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

failures=0
rows=()
for run in $(seq 1 "$runs"); do
  beside=-
  log=$work/run-$run.log
  export WINEPREFIX=$PTIOLITE_ROOT/$work/prefix-$run
  # The lists of tests that CTest discovered last time: without them it asks every program anew.
  find build/windows/tests -name '*_tests.cmake' -delete
  if [ $((run % 2)) -eq 0 ]; then
    build_started=$(now)
    setsid cmake --build --preset linux --clean-first -j "$jobs" >"$work/native-$run.log" 2>&1 &
    native_build=$!
  fi

  result=pass
  started=$(now)
  if wine_start >"$log" 2>&1; then
    start_seconds=$(seconds_since "$started")
    trap cleanup EXIT # in place of wine_start's own, which would leave the build beside running
    started=$(now)
    ctest --preset windows -j "$jobs" >>"$log" 2>&1 || result=fail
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
  if [ -n "$native_build" ]; then
    wait "$native_build" || { result=fail; echo "the native build beside failed" >>"$log"; }
    beside=$(seconds_since "$build_started")
    native_build=
  fi

  [ "$result" = pass ] || failures=$((failures + 1))
  rows+=("$(printf '%3s  %12s  %10s  %6s  %s' "$run" "$beside" "$start_seconds" "$suite_seconds" \
    "$result")")
  echo "${rows[-1]}$([ "$result" = pass ] || echo "  (see $log)")"
done

echo
echo "seconds that the native build beside, wine_start and the suite took:"
printf '%3s  %12s  %10s  %6s  %s\n' run "native build" wine_start suite result
printf '%s\n' "${rows[@]}"
echo "$failures of $runs runs failed"
[ "$failures" -eq 0 ]
