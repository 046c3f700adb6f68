#!/usr/bin/env bash
# The emulator through which CTest runs the Windows test programs: runs one under Wine and, when it
# fails, says on standard error with which exit status it ended. A program that ends before it has
# written anything (or whose buffered output is lost with it) then still says something in CTest's
# output on failure.
# Usage: scripts/wine-test.sh WINE PROGRAM [ARGUMENT...]
wine=$1
shift
status=0
"$wine" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "wine-test: ${1##*/} ended with exit status $status" >&2
fi
exit "$status"
