#!/usr/bin/env bash
# Runs a test program in a copy of the tests' Wine prefix, with a Wine server and an X display
# of its own: for a run that would change what every program of the prefix sees. Wine reads the
# screen's resolution when its server starts, and it writes the Unix locale a program starts in
# into the user's settings (the short date format the posts carry among them). In a copy, the
# tests beside it keep their server, screen and settings, and a run cut short leaves nothing
# behind in the tests' prefix.
#
#   InPrefixCopy.sh NAME [--dpi N] [--screen WIDTHxHEIGHT] [--unix] -- PROGRAM [ARGUMENT...]
#       WINEPREFIX is the tests' prefix; the copy is WINEPREFIX.NAME, made afresh and removed
#       at the end. --dpi: the screen's resolution in dots per inch (without it, Wine's 96);
#       --screen: the X screen's size (without it, the tests' own, 1280x1024). The program
#       runs under Wine with this script's environment (a locale, PELLWICK_* variables);
#       with --unix it is a Unix command that starts Wine programs itself (a script that types
#       into them from the X server), run with the copy's WINEPREFIX and DISPLAY.
set -euo pipefail

fail() {
  echo "InPrefixCopy: $*" >&2
  exit 1
}

[ $# -gt 0 ] || fail "no name given"
name=$1
shift
dpi= size=1280x1024 unix=
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi) dpi=$2 && shift 2 ;;
    --screen) size=$2 && shift 2 ;;
    --unix) unix=1 && shift ;;
    --) shift && break ;;
    *) fail "unknown option $1" ;;
  esac
done
[ $# -gt 0 ] || fail "no program given"

# shellcheck source=tests/support/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

copy=$WINEPREFIX.$name
# Whatever the copy's server still runs goes with it, and so does the X server.
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w >/dev/null 2>&1 || true
  stop_xvfb
  rm -rf "$copy"
}
# A copy left by a run that was cut short may still have its server running: it goes first.
if [ -d "$copy" ]; then
  WINEPREFIX=$copy wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$copy timeout 30 wineserver -w >/dev/null 2>&1 || true
fi
rm -rf "$copy"
# A server that runs in the tests' prefix may be writing its registry: it writes each file
# anew and renames it into place, so the copy holds one whole version of each. The tests beside
# this one make and remove files of their own there (a registration test's folder in Temp), and
# one that goes while it is being copied fails the copy: it is made again, five times at most.
copied='' errors=''
for _ in 1 2 3 4 5; do
  if errors=$(cp -a "$WINEPREFIX" "$copy" 2>&1); then
    copied=1
    break
  fi
  rm -rf "$copy"
done
[ -n "$copied" ] || fail "cannot copy $WINEPREFIX: $errors"
export WINEPREFIX=$copy
trap cleanup EXIT

start_xvfb "$size" || fail "no X display"

# Every stream redirected: Wine's services outlive the commands that start them, and must not
# hold CTest's pipe.
start_server() {
  wineserver -p </dev/null >/dev/null 2>&1 || fail "wineserver -p failed in $WINEPREFIX"
}
start_server
# Unmanaged windows, as in the tests' prefix (no window manager on this display either).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
if [ -n "$dpi" ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1
  # The new resolution from the next server on; the old server must be gone before it starts.
  wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w || fail "the Wine server did not exit within 30 s"
  start_server
fi
wine wineboot </dev/null >/dev/null 2>&1
if [ -n "$unix" ]; then
  "$@" </dev/null
else
  wine "$@" </dev/null
fi
