#!/usr/bin/env bash
# Runs some of the dialog tests on another screen: another resolution in dots per inch, and
# optionally another screen size. Wine reads the resolution when its server starts, so the run
# takes a copy of the tests' prefix with a Wine server and an X server of its own: the other
# tests keep their server, their screen and their resolution, and a run that is cut short
# leaves nothing behind in the tests' prefix.
#
#   OnOtherScreen.sh <dots per inch> <WIDTHxHEIGHT or -> <dialog_tests.exe> <gtest filter>
#       with WINEPREFIX set to the tests' prefix (- is the tests' own screen, 1280x1024);
#       PELLWICK_EXPECTED_DPI is passed on to the tests, and so is any PELLWICK_* variable set
#       for this script.
set -euo pipefail
dpi=$1 size=$2 tests=$3 filter=$4
[ "$size" != - ] || size=1280x1024

fail() {
  echo "OnOtherScreen: $*" >&2
  exit 1
}

copy=$WINEPREFIX.screen-$dpi-$size
xvfb_pid=
# Whatever the copy's server still runs goes with it, and so does the X server.
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$copy"
}
rm -rf "$copy"
# A server that runs in the tests' prefix may be writing its registry: it writes each file
# anew and renames it into place, so the copy holds one whole version of each.
cp -a "$WINEPREFIX" "$copy"
export WINEPREFIX=$copy
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor given (the pipe
# open both ways, so the bound holds even if Xvfb dies before opening it).
fifo=$(mktemp -u) && mkfifo "$fifo"
exec {fd}<>"$fifo"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$fd" n || fail "Xvfb reported no display within 20 s"
rm -f "$fifo"
exec {fd}<&-
export DISPLAY=":$n"

# Every stream redirected: Wine's services outlive this script and must not hold CTest's pipe.
wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver -p failed in $WINEPREFIX"
# Unmanaged windows, as in the tests' prefix (no window manager on this display either).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
# The new resolution from the next server on; the old server must be gone before it starts.
wineserver -k >/dev/null 2>&1 || true
timeout 30 wineserver -w || fail "the Wine server did not exit within 30 s"
wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver -p failed in $WINEPREFIX"
wine wineboot </dev/null >/dev/null 2>&1
PELLWICK_EXPECTED_DPI=$dpi wine "$tests" --gtest_filter="$filter" </dev/null
