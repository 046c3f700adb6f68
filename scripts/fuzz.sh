#!/usr/bin/env bash
# Runs every fuzz target for a given time, one job per target at once, then prints the line
# coverage of the library reached by replaying the corpora (clang's source-based coverage).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default: 60 seconds; every target)
# Corpora grow in build/fuzz/corpus/TARGET, seeded from the fixture writer's inputs; logs, findings
# (crash-*, leak-*, timeout-*) and the coverage report go to build/fuzz/.
set -euo pipefail
PTIOLITE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PTIOLITE_ROOT"

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(FuzzPropertySet FuzzDrawingFile FuzzPaths)
out=$PTIOLITE_ROOT/build/fuzz
profdata=llvm-profdata-14
cov=llvm-cov-14

for preset in linux-fuzz linux-fuzz-coverage; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 4 >/dev/null
done

rm -rf "$out/seeds" "$out/profiles"
mkdir -p "$out/seeds" "$out/artifacts" "$out/profiles"
build/linux-fuzz/fuzz/FuzzSeeds "$out/seeds"

echo "=== fuzzing ${targets[*]} for $seconds s each"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target"
  seeds=()
  [ -d "$out/seeds/$target" ] && seeds=("$out/seeds/$target")
  build/linux-fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -dict=fuzz/drawing.dict -artifact_prefix="$out/artifacts/$target-" -print_final_stats=1 \
    "$out/corpus/$target" "${seeds[@]}" >"$out/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "${targets[$i]}: FINDING, see $out/${targets[$i]}.log"; status=1; }
done

for target in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$target.log" | grep -o '[0-9]*$' || echo '?')
  time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$out/$target.log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || echo '?')
  echo "$target: $runs executions in $time s, corpus $(ls "$out/corpus/$target" | wc -l) inputs"
  seeds=()
  [ -d "$out/seeds/$target" ] && seeds=("$out/seeds/$target")
  LLVM_PROFILE_FILE="$out/profiles/$target.profraw" \
    build/linux-fuzz-coverage/fuzz/"$target" "$out/corpus/$target" "${seeds[@]}" >/dev/null
done

echo "=== line coverage of the library from the corpora"
"$profdata" merge -sparse "$out"/profiles/*.profraw -o "$out/profiles/fuzz.profdata"
objects=()
for target in "${targets[@]}"; do
  objects+=(-object "build/linux-fuzz-coverage/fuzz/$target")
done
"$cov" report "${objects[@]:1}" -instr-profile="$out/profiles/fuzz.profdata" \
  -ignore-filename-regex='(tests|fuzz|/usr)/' | tee "$out/coverage.txt"
"$cov" show "${objects[@]:1}" -instr-profile="$out/profiles/fuzz.profdata" \
  -ignore-filename-regex='(tests|fuzz|/usr)/' -show-line-counts-or-regions >"$out/coverage-lines.txt"
echo "uncovered lines: $out/coverage-lines.txt"
exit $status
