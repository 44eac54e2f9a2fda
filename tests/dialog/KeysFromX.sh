#!/usr/bin/env bash
# Runs keyboard tests with keys from the X server, as a user's arrive: the tests leave each key
# in a file (PELLWICK_X_KEYS) and wait; this script types it with xdotool and removes the file.
#
#   KeysFromX.sh <dialog_tests.exe> <gtest filter>      with WINEPREFIX and DISPLAY set
set -euo pipefail
tests=$1 filter=$2
dir=$(mktemp -d)
keys=$dir/keys
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT

PELLWICK_X_KEYS=$(winepath -w "$keys" 2>/dev/null) wine "$tests" --gtest_filter="$filter" </dev/null &
pid=$!
first=1
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$keys" ]; then
    if [ -n "$first" ]; then
      # Under Wine the first key typed into a newly focused window is sometimes lost: a Shift
      # alone, which types nothing, goes first.
      xdotool key shift
      first=
    fi
    xdotool key "$(cat "$keys")"
    rm -f "$keys"
  fi
  sleep 0.01
done
status=0
wait "$pid" || status=$?
pid=
exit "$status"
