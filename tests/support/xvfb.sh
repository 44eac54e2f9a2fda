# Sourced by the scripts that need an X display of their own.
#
#   start_xvfb WIDTHxHEIGHT
#       starts an Xvfb with a screen of that size on a display it picks itself, exports
#       DISPLAY, and sets XVFB_PID to its process; returns 1, with a message on standard
#       error, when Xvfb reports no display within 20 s.
#   stop_xvfb
#       ends that Xvfb, if one was started.

XVFB_PID=

start_xvfb() {
  local size=$1 fifo fd display
  # Xvfb writes the display's number to the descriptor given. The pipe is opened for reading
  # and writing, so that the read's bound holds even when Xvfb dies before it opens its end.
  fifo=$(mktemp -u) && mkfifo "$fifo" || return 1
  exec {fd}<>"$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  XVFB_PID=$!
  if ! read -r -t 20 -u "$fd" display; then
    exec {fd}<&-
    rm -f "$fifo"
    echo "Xvfb reported no display within 20 s" >&2
    return 1
  fi
  exec {fd}<&-
  rm -f "$fifo"
  export DISPLAY=":$display"
}

stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}
