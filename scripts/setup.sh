#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and this machine lacks.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang          # native toolchains
  g++-mingw-w64-x86-64-posix wine64    # Windows target and its test runner
  googletest libbenchmark-dev          # test and benchmark frameworks (sources in /usr/src)
  libcli11-dev nlohmann-json3-dev      # the command-line tool's parser and JSON writer
  binutils                             # nm/objdump for the export-list tests
  python3                              # the ctypes host of the C interface
)

# The Python module and its tests (Linux only): the binding, the test runner, the cluster scan.
packages+=(
  pybind11-dev python3-dev
  python3-pytest python3-dask python3-distributed
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
