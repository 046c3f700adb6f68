#!/usr/bin/env bash
# Builds ptiolite for every target and runs every test suite; exits non-zero on any failure.
# Usage: scripts/test.sh [PRESET...]   (default: linux linux-clang linux-sanitize linux-tsan windows)
# CTest runs as many tests at once as the machine has cores, and shows the output of every test
# that fails; PTIOLITE_BUILD_JOBS, if set, limits the compilers at once (default: the cores).
set -euo pipefail
PTIOLITE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PTIOLITE_ROOT"

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(linux linux-clang linux-sanitize linux-tsan windows)

# What to install: the native build always, and what the presets asked for need besides.
purposes=(native)
for preset in "${presets[@]}"; do
  case $preset in
    linux) purposes+=(python python-tests packages python-package deb csharp) ;;
    linux-clang) purposes+=(clang python python-tests packages deb csharp) ;;
    linux-sanitize | linux-tsan) purposes+=(packages) ;;
    linux-fuzz) purposes+=(clang) ;;
    linux-bench) purposes+=(bench) ;;
    windows) purposes+=(windows packages windows-packages) ;;
    windows-bench) purposes+=(windows) ;;
  esac
done
scripts/setup.sh "${purposes[@]}"

jobs=$(nproc)
build_jobs=${PTIOLITE_BUILD_JOBS:-$jobs}

for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$build_jobs"
  echo "=== $preset: test"
  if [ "$preset" = windows ]; then
    # shellcheck source=scripts/wine.sh
    source scripts/wine.sh
    wine_start
  fi
  ctest --preset "$preset" -j "$jobs" --output-on-failure
  if [ "$preset" = windows ]; then
    wine_stop
    trap - EXIT
  fi
done
echo "=== all tests passed: ${presets[*]}"
