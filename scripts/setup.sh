#!/usr/bin/env bash
# shellcheck disable=SC2034  # the package lists are read by name, through `list` below
# Installs, from Debian's packages, whatever the purposes named need and this machine lacks.
# Usage: scripts/setup.sh [PURPOSE...]   (default: every purpose below)
set -euo pipefail

# One list per purpose; a purpose is added by adding its list and its name to `purposes`.

# Configure and build the native presets, their tests and the tools.
packages_native=(
  cmake ninja-build g++                # native toolchain
  googletest                           # test framework (sources in /usr/src)
  libcli11-dev nlohmann-json3-dev      # the command-line tool's parser and JSON writer
  binutils                             # nm/objdump for the export-list tests
  python3                              # the ctypes host of the C interface
  strace                               # the count of system calls per query
  tzdata                               # the zone files that the local-time tests convert in
)

# The Python module (Linux only), which the presets linux and linux-clang build: the binding.
packages_python=(
  pybind11-dev python3-dev
)

# The Python module's tests: the test runner, the cluster scan, the line's schema, the type stubs.
packages_python_tests=(
  python3-pytest python3-dask python3-distributed python3-jsonschema mypy
)

# The clang presets (linux-clang, linux-fuzz).
packages_clang=(
  clang
)

# The benchmarks (linux-bench); for the scan benchmark the slow share (FUSE's library, found
# through pkg-config, and fusermount3 to unmount it) and the bare loop's rings (liburing).
packages_bench=(
  libbenchmark-dev
  libfuse3-dev fuse3 pkg-config liburing-dev
)

# The Windows target and its test runner.
packages_windows=(
  g++-mingw-w64-x86-64-posix wine64
)

# The package tests of every preset: hosts built with pkg-config.
packages_packages=(
  pkg-config
)

# The Python package as pip builds it from pyproject.toml, and the type checker of its stubs.
packages_python_package=(
  python3-pip python3-setuptools python3-wheel mypy
)

# The .deb and its test (linux, linux-clang): CPack's dependency list and file types, the
# package checker, the manual page reader.
packages_deb=(
  dpkg-dev file lintian man-db
)

# The C# binding's test (linux, linux-clang): Mono's compiler and runtime.
packages_csharp=(
  mono-mcs mono-runtime
)

# The package tests of the Windows target: its pkg-config, and the MSVC-style import library with
# the linker that proves it.
packages_windows_packages=(
  mingw-w64-tools                      # x86_64-w64-mingw32-pkg-config
  llvm lld                             # llvm-dlltool, lld-link
)

purposes=(native python python-tests clang bench windows packages python-package deb csharp windows-packages)

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${purposes[@]}")

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for purpose in "${wanted[@]}"; do
  [[ " ${purposes[*]} " == *" $purpose "* ]] || { echo "setup: no purpose '$purpose'" >&2; exit 2; }
  declare -n list="packages_${purpose//-/_}"
  for p in "${list[@]}"; do
    [[ " ${missing[*]} " == *" $p "* ]] && continue
    installed "$p" || missing+=("$p")
  done
  unset -n list
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq "${missing[@]}"
