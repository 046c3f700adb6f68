# Sourced by the scripts that run Windows binaries: a persistent Wine server, started detached
# before CTest and with the prefix booted, so that each test process starts in milliseconds and
# no Wine service holds CTest's output pipe. The server stops when the sourcing script exits.
: "${PTIOLITE_ROOT:?}"
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$PTIOLITE_ROOT/build/wineprefix}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine_start() {
  mkdir -p "$WINEPREFIX"
  setsid /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 &
  /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 || true
  trap wine_stop EXIT
}
wine_stop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
}
