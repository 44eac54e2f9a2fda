#!/usr/bin/env bash
# Runs keyboard tests with keys from the X server, as a user's arrive: the tests leave each key
# in a file (PELLWICK_X_KEYS) as "<X window> <keys>" and wait; this script waits until the X
# server's input focus is on that window, types the keys with xdotool (XTEST, as a keyboard
# would) and removes the file.
#
# The wait matters: Wine moves the Win32 focus first and the X focus a little later, from the
# window's own thread; a key typed in between goes to the X server's old focus and is lost.
#
#   KeysFromX.sh <dialog_tests.exe> <gtest filter>      with WINEPREFIX and DISPLAY set
set -euo pipefail
tests=$1 filter=$2
dir=$(mktemp -d)
keys=$dir/keys
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

# Bound on the wait for the X focus, in polls of about 10 ms.
focus_polls=1000

PELLWICK_X_KEYS=$(winepath -w "$keys" 2>/dev/null) wine "$tests" --gtest_filter="$filter" </dev/null &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$keys" ]; then
    # One line without its line end: read reports the end of the file, with both fields read.
    window= key=
    read -r window key <"$keys" || true
    [ -n "$key" ] || { echo "KeysFromX: no X window and key in $keys: '$(cat "$keys")'" >&2; exit 1; }
    focus=
    for ((i = 0; i < focus_polls; ++i)); do
      focus=$(xdotool getwindowfocus -f 2>/dev/null || true)
      [ "$focus" = "$window" ] && break
      sleep 0.01
    done
    if [ "$focus" != "$window" ]; then
      echo "KeysFromX: the X focus did not reach the foreground window (X window $window) within" \
        "10 s; it is on ${focus:-nothing}. Key not typed: $key" >&2
      exit 1
    fi
    xdotool key "$key"
    rm -f "$keys"
  fi
  sleep 0.01
done
status=0
wait "$pid" || status=$?
pid=
exit "$status"
