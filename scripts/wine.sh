# shellcheck shell=bash
# Sourced by the scripts that run Windows binaries under Wine: wine_start prepares the prefix and
# leaves a persistent Wine server running, booted, for CTest; wine_stop ends it, and it ends when
# the sourcing script exits.
#
# Why the order matters: every Windows process that Wine starts keeps the Unix standard error of
# the process that started it. The first program run on a new server boots the prefix: it starts
# wineboot, which starts services.exe and the services and devices below it, and all of them hold
# that first program's standard error. On a persistent server they never end, so if the first
# program were a test run by CTest, they would hold CTest's output pipe and CTest would wait for
# it until its time limit. So wine_start makes a program of its own, with its output going
# elsewhere, the first one on the server, and CTest's programs find the services already running.
: "${PTIOLITE_ROOT:?}"
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$PTIOLITE_ROOT/build/wineprefix}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine_bin=/usr/lib/wine

# The longest a step of the preparation may take before wine_start reports it failed.
wine_step_limit=300

# Runs one step of the preparation, with the time limit, its input from /dev/null and its
# standard error kept in a file: the last line of it is the reason given when the step fails.
# What the step starts and leaves running keeps that file (removed, so that nothing reads it),
# never a pipe of the caller's.
wine_reason=
wine_step() {
  local errors status=0
  errors=$(mktemp)
  timeout "$wine_step_limit" "$@" </dev/null 2>"$errors" || status=$?
  wine_reason=$(grep -v '^$' "$errors" | tail -n 1)
  [ "$status" -ne 124 ] || wine_reason="no end after $wine_step_limit s"
  rm -f "$errors"
  return "$status"
}

# Runs a program that ships with Wine and checks that it ran to its end and said what it was
# asked to say. The first program on a server waits for the boot of the prefix.
wine_run_trivial() {
  local said status=0
  said=$(mktemp)
  # With the fixed address-space layout of scripts/wine-test.sh, for the reason given there.
  wine_step setarch "$(uname -m)" --addr-no-randomize "$wine_bin/wine64" cmd /c echo ready \
    >"$said" || status=$?
  if [ "$status" -eq 0 ] && [ "$(tr -d '\r\n' <"$said")" != ready ]; then
    wine_reason="cmd /c echo ready said '$(tr -d '\r\n' <"$said")'"
    status=1
  fi
  rm -f "$said"
  return "$status"
}

# Reports in one line why the prefix is not ready.
wine_fail() {
  echo "wine_start: $1${wine_reason:+: $wine_reason} (prefix $WINEPREFIX)" >&2
}

wine_start() {
  wine_reason=
  mkdir -p "$WINEPREFIX" || { wine_fail "the prefix folder cannot be made"; return 1; }
  # A server left behind by an interrupted run may hold that run's pipes: end it first.
  "$wine_bin/wineserver" -k >/dev/null 2>&1 || true
  wine_step "$wine_bin/wineserver" -w >/dev/null ||
    { wine_fail "a Wine server of an earlier run did not end"; return 1; }

  # Set the prefix up (or bring it up to date) on a server of its own, then wait for that
  # server to end: all that the setup started has ended too, and the registry is on disk.
  wine_run_trivial || { wine_fail "Wine could not set the prefix up"; return 1; }
  wine_step "$wine_bin/wineserver" -w >/dev/null ||
    { wine_fail "Wine did not finish setting the prefix up"; return 1; }
  local file
  wine_reason=
  for file in .update-timestamp system.reg user.reg drive_c/windows/system32/kernel32.dll; do
    [ -s "$WINEPREFIX/$file" ] || { wine_fail "the set-up prefix lacks $file"; return 1; }
  done

  # The persistent server: it is listening when the command returns. The trivial program, run
  # first on it, boots the prefix, and the services it starts keep wine_step's file.
  wine_step setsid "$wine_bin/wineserver" -p >/dev/null ||
    { wine_fail "the persistent Wine server did not start"; return 1; }
  trap wine_stop EXIT
  wine_run_trivial ||
    { wine_fail "a Windows program did not run to its end on the booted prefix"; return 1; }
}

wine_stop() {
  "$wine_bin/wineserver" -k >/dev/null 2>&1 || true
}
