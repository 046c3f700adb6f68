#!/usr/bin/env bash
# Installs what the native build needs, builds qdrinfo (preset linux) and runs it on the samples.
# Usage: scripts/run-samples.sh
set -euo pipefail
PTIOLITE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PTIOLITE_ROOT"

scripts/setup.sh native python
cmake --preset linux >/dev/null
cmake --build --preset linux --target qdrinfo -j "$(nproc)"
qdrinfo=build/linux/tools/qdrinfo/qdrinfo

run() {
  echo "\$ qdrinfo $*"
  status=0
  "$qdrinfo" "$@" || status=$?
  # 1 says that some files were no drawings or unreadable: samples/ holds such files on purpose.
  [ "$status" -le 1 ] || exit "$status"
  echo "(exit status $status)"
  echo
}

run -r samples
run --prop 258 --prop 300 --prop 301 --prop 302 --prop 303 --prop 304 --prop 999 \
  samples/forgemont.qdr
