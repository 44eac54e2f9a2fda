#!/usr/bin/env bash
# Runs keyboard tests with keys from the X server, as a user's arrive: the tests leave each key
# in a file (PELLWICK_X_KEYS) as "<X window> <keys>" and wait; this script waits until the X
# server's input focus is on that window, types the keys with xdotool (XTEST, as a keyboard
# would) and removes the file.
#
# The wait matters: Wine moves the Win32 focus first and the X focus a little later, from the
# window's own thread; a key typed in between goes to the X server's old focus and is lost.
#
# A character outside the X keymap comes as its Unicode keysym ("U58F2" for U+58F2). It is bound
# to a spare keycode of its own and stays bound until the next such character or the end: Wine
# looks the keycode up only when the program translates the key press, so a binding undone
# before that (as xdotool's own would be) loses the character. The tests wait for the box to
# show one character before they ask for the next.
#
#   KeysFromX.sh <dialog_tests.exe> <gtest filter>      with WINEPREFIX and DISPLAY set
set -euo pipefail
tests=$1 filter=$2
dir=$(mktemp -d)
keys=$dir/keys
pid=

# Bound on the wait for the X focus, in polls of about 10 ms.
focus_polls=1000

# xdotool and xmodmap read their arguments as UTF-8 only in a locale that exists; the program's
# own locale (LC_ALL, which gives Wine its code page) need not be generated.
x() { env LC_ALL=C.UTF-8 "$@"; }

# The first keycode without a keysym, for the characters the keymap lacks (the one xdotool would
# take; Wine reads no key press from some of the others, 248 among them).
spare=$(x xmodmap -pke | awk '$1 == "keycode" && NF == 3 && code == "" { code = $2 } END { print code }')
[ -n "$spare" ] || { echo "KeysFromX: the X keymap has no spare keycode" >&2; exit 1; }
bound=
unbind() {
  [ -z "$bound" ] || x xmodmap -e "keycode $spare =" || true
  bound=
}
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; unbind; rm -rf "$dir"' EXIT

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
      focus=$(x xdotool getwindowfocus -f 2>/dev/null || true)
      [ "$focus" = "$window" ] && break
      sleep 0.01
    done
    if [ "$focus" != "$window" ]; then
      echo "KeysFromX: the X focus did not reach the foreground window (X window $window) within" \
        "10 s; it is on ${focus:-nothing}. Key not typed: $key" >&2
      exit 1
    fi
    if [[ $key =~ ^U([0-9A-F]{4,6})$ ]] && ((16#${BASH_REMATCH[1]} > 0x7e)); then
      x xmodmap -e "keycode $spare = $key" || { echo "KeysFromX: cannot bind $key to keycode $spare" >&2; exit 1; }
      bound=$key
    fi
    x xdotool key "$key"
    rm -f "$keys"
  fi
  sleep 0.01
done
status=0
wait "$pid" || status=$?
pid=
exit "$status"
