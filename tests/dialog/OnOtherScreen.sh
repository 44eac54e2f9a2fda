#!/usr/bin/env bash
# Runs some of the dialog tests on another screen: another resolution in dots per inch, and
# optionally another screen size (on an X server of its own), then gives the prefix back its
# own resolution and display. Wine reads the resolution when its server starts, so the server
# is restarted around the run (each time warm, with every stream redirected, as CTest needs).
#
#   OnOtherScreen.sh <dots per inch> <WIDTHxHEIGHT or -> <dialog_tests.exe> <gtest filter>
#       with WINEPREFIX (and DISPLAY) set; PELLWICK_EXPECTED_DPI is passed on to the tests,
#       and so is any PELLWICK_* variable set for this script.
set -euo pipefail
dpi=$1 size=$2 tests=$3 filter=$4
key='HKCU\Control Panel\Desktop'

# The old server must be gone before the new one starts (-p fails while it is still there):
# after -k it is on its way out, so -w returns once it has exited.
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w || { echo "OnOtherScreen: the Wine server did not exit within 30 s" >&2; exit 1; }
}
restart_wine() {
  stop_wine
  wineserver -p </dev/null >/dev/null 2>&1 || { echo "OnOtherScreen: wineserver -p failed" >&2; exit 1; }
  wine wineboot </dev/null >/dev/null 2>&1
}

# The value as it was: restored exactly, or removed when there was none.
original=$(wine reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" { print $3 }' || true)
original_display=${DISPLAY:-}
xvfb_pid=
restore() {
  if [ -n "$original" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((original))" /f >/dev/null 2>&1 || true
  else
    wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true
  fi
  stop_wine
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  export DISPLAY=$original_display
  restart_wine
}
trap restore EXIT

wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
if [ "$size" != - ]; then
  stop_wine
  # Xvfb picks a free display itself and writes its number to the descriptor given (the pipe
  # open both ways, so the bound holds even if Xvfb dies before opening it).
  fifo=$(mktemp -u) && mkfifo "$fifo"
  exec {fd}<>"$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 -u "$fd" n || { echo "OnOtherScreen: Xvfb reported no display within 20 s" >&2; exit 1; }
  rm -f "$fifo"
  exec {fd}<&-
  export DISPLAY=":$n"
fi
restart_wine
PELLWICK_EXPECTED_DPI=$dpi wine "$tests" --gtest_filter="$filter" </dev/null
