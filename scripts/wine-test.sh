#!/usr/bin/env bash
# The emulator through which CTest runs the Windows test programs: runs one under Wine, with the
# address space laid out the same every time, and when it fails says on standard error with which
# exit status it ended, so that a program that ends before it has written anything still says
# something in CTest's output on failure.
#
# Why the fixed layout: Wine maps the page that Windows programs read the system's shared data
# from at a fixed address, 0x7ffe0000, when a process starts. Debian's Wine has no preloader to
# reserve that page before the loader runs, and the loader (a program linked at 0x7d000000) gets
# its heap at a random place in the gigabyte above it. About once in several thousand processes
# the heap covers the page, and the process ends at once with status 1 ("failed to map the shared
# user data", which WINEDEBUG=-all keeps quiet): a test that fails in a hundredth of a second with
# no output. Without randomisation the heap lies right after the loader, far below the page. The
# programs that a test starts inherit the layout.
# Usage: scripts/wine-test.sh WINE PROGRAM [ARGUMENT...]
wine=$1
shift
status=0
setarch "$(uname -m)" --addr-no-randomize "$wine" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "wine-test: ${1##*/} ended with exit status $status" >&2
fi
exit "$status"
