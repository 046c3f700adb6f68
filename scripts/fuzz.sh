#!/usr/bin/env bash
# Runs every fuzz target for a given time, one job per target at once, then prints the line
# coverage of the library reached by replaying the corpora (clang's source-based coverage).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default: 60 seconds; every target built)
# Corpora grow in build/fuzz/corpus/TARGET, seeded from the fixture writer's inputs; logs, findings
# (crash-*, leak-*, timeout-*) and the coverage report go to build/fuzz/.
set -euo pipefail
PTIOLITE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PTIOLITE_ROOT"

seconds=${1:-60}
shift || true
out=$PTIOLITE_ROOT/build/fuzz
profdata=llvm-profdata-14
cov=llvm-cov-14

for preset in linux-fuzz linux-fuzz-coverage; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 4 >/dev/null
done

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in build/linux-fuzz/fuzz/Fuzz*; do
    name=$(basename "$program")
    [ -x "$program" ] && [ "$name" != FuzzSeeds ] && targets+=("$name")
  done
fi

rm -rf "$out/seeds" "$out/profiles"
mkdir -p "$out/seeds" "$out/artifacts" "$out/profiles"
build/linux-fuzz/fuzz/FuzzSeeds "$out/seeds"

# The seed folder of a target, when FuzzSeeds writes one.
seeds_of() {
  [ -d "$out/seeds/$1" ] && echo "$out/seeds/$1"
  return 0
}

echo "=== fuzzing ${targets[*]} for $seconds s each"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target"
  # shellcheck disable=SC2046
  build/linux-fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -dict=fuzz/drawing.dict -artifact_prefix="$out/artifacts/$target-" -print_final_stats=1 \
    "$out/corpus/$target" $(seeds_of "$target") >"$out/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "${targets[$i]}: FINDING, see $out/${targets[$i]}.log"
    status=1
  fi
done

objects=()
for target in "${targets[@]}"; do
  runs=$(grep -o 'number_of_executed_units: *[0-9]*' "$out/$target.log" | grep -o '[0-9]*$' || true)
  time=$(grep -o 'Done [0-9]* runs in [0-9]*' "$out/$target.log" | grep -o '[0-9]*$' || true)
  echo "$target: ${runs:-?} executions in ${time:-?} s, corpus $(ls "$out/corpus/$target" | wc -l) inputs"
  # shellcheck disable=SC2046
  LLVM_PROFILE_FILE="$out/profiles/$target.profraw" \
    build/linux-fuzz-coverage/fuzz/"$target" "$out/corpus/$target" $(seeds_of "$target") >/dev/null
  objects+=(-object "build/linux-fuzz-coverage/fuzz/$target")
done

echo "=== line coverage of the library from the corpora"
"$profdata" merge -sparse "$out"/profiles/*.profraw -o "$out/profiles/fuzz.profdata"
report=(-instr-profile="$out/profiles/fuzz.profdata" -ignore-filename-regex='(tests|fuzz|/usr)/')
"$cov" report "${objects[@]:1}" "${report[@]}" | tee "$out/coverage.txt"
"$cov" show "${objects[@]:1}" "${report[@]}" -show-line-counts-or-regions >"$out/coverage-lines.txt"
echo "every line with its count: $out/coverage-lines.txt"
exit $status
