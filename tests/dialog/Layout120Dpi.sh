#!/usr/bin/env bash
# Runs the layout tests on a screen of 120 dots per inch, then gives the prefix back its own
# resolution. Wine reads the resolution when its server starts, so the server is restarted
# around the run (each time warm, with every stream redirected, as CTest needs).
#
#   Layout120Dpi.sh <dialog_tests.exe>      with WINEPREFIX (and DISPLAY) set
set -euo pipefail
tests=$1
key='HKCU\Control Panel\Desktop'

restart_wine() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
}

# The value as it was: restored exactly, or removed when there was none.
original=$(wine reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" { print $3 }' || true)
restore() {
  if [ -n "$original" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((original))" /f >/dev/null 2>&1 || true
  else
    wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true
  fi
  restart_wine
}
trap restore EXIT

wine reg add "$key" /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
restart_wine
PELLWICK_EXPECTED_DPI=120 wine "$tests" --gtest_filter='Layout.*' </dev/null
