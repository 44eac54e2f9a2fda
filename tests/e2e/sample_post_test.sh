#!/usr/bin/env bash
# End-to-end checks through tools/run-sample.sh, the README's main command.
#
#   sample_post_test.sh CHECK BUILD_DIR GOLDEN_POST
#
#   golden_post                  first use (no remembered header or footer): the post for the
#                                sample collection equals GOLDEN_POST byte for byte
#   header_and_footer_carry_over a header and footer typed in one run are in the boxes, and in
#                                the post, of the next run
#   output_is_the_post           standard output redirected to a file carries the post's exact
#                                bytes and nothing else (so `scripts/dev run > post.txt` gives it)
#   help_keeps_the_last_post     --help prints the host's usage and leaves the last post as it was
#
# The user's Pellwick settings in the prefix are set aside first and put back afterwards.
set -euo pipefail

CHECK=$1
BUILD=$2
GOLDEN=$3
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
KEY='HKCU\Software\Quorbeck Software\Kelvadon\Plugins\Pellwick'
WORK=$(mktemp -d)

fail() {
  echo "FAIL ($CHECK): $*" >&2
  exit 1
}

saved=0
if wine reg query "$KEY" >/dev/null 2>&1; then
  wine reg export "$KEY" "$(winepath -w "$WORK/saved.reg")" /y >/dev/null 2>&1 || fail "cannot save $KEY"
  saved=1
fi
restore() {
  wine reg delete "$KEY" /f >/dev/null 2>&1 || true
  if [ "$saved" = 1 ]; then
    wine reg import "$(winepath -w "$WORK/saved.reg")" >/dev/null 2>&1 || echo "could not restore $KEY" >&2
  fi
  rm -rf "$WORK"
}
trap restore EXIT
wine reg delete "$KEY" /f >/dev/null 2>&1 || true

# One run of the main command; the exact post lands in $WORK/post-NAME.txt.
run() {
  local name=$1
  shift
  if ! PELLWICK_SAMPLE_POST="$WORK/post-$name.txt" "$ROOT/tools/run-sample.sh" "$BUILD" "$@" \
    >"$WORK/shown-$name.txt" 2>"$WORK/log-$name.txt"; then
    cat "$WORK/log-$name.txt" >&2
    fail "run $name of tools/run-sample.sh failed"
  fi
}

# Expected bytes: header, the golden post, footer.
expected() {
  printf '%s' "$1" >"$WORK/expected.txt"
  cat "$GOLDEN" >>"$WORK/expected.txt"
  printf '%s' "$2" >>"$WORK/expected.txt"
}

same() {
  cmp "$1" "$2" >&2 || {
    od -c "$2" | head -20 >&2
    fail "$3"
  }
}

case "$CHECK" in
golden_post)
  run first
  same "$GOLDEN" "$WORK/post-first.txt" "the sample post differs from $GOLDEN"
  ;;
header_and_footer_carry_over)
  header=$'Discs for sale or trade:\r\nPrices include "shipping" & handling.\r\n'
  footer=$'\r\nPM me: offers welcome.\r\n  -- collector\r\n'
  run typed --header "$header" --footer "$footer" --boxes-out "$(winepath -w "$WORK/boxes-typed.bin")"
  printf '\0' >"$WORK/empty-boxes.bin"
  same "$WORK/empty-boxes.bin" "$WORK/boxes-typed.bin" "first use did not open with empty boxes"
  expected "$header" "$footer"
  same "$WORK/expected.txt" "$WORK/post-typed.txt" "the typed header and footer are not in the post"

  run next --boxes-out "$(winepath -w "$WORK/boxes-next.bin")"
  { printf '%s' "$header"; printf '\0'; printf '%s' "$footer"; } >"$WORK/typed-boxes.bin"
  same "$WORK/typed-boxes.bin" "$WORK/boxes-next.bin" "the next run's boxes do not hold the typed header and footer"
  same "$WORK/expected.txt" "$WORK/post-next.txt" "the next run's post lacks the typed header and footer"
  ;;
output_is_the_post)
  run first
  expected '' ''
  same "$WORK/expected.txt" "$WORK/shown-first.txt" "standard output is not exactly the post"
  ;;
help_keeps_the_last_post)
  printf 'the last post\r' >"$WORK/post-help.txt"
  cp "$WORK/post-help.txt" "$WORK/last-post.txt"
  run help --help
  grep -q '^Usage: kelvadon-standin' "$WORK/shown-help.txt" || fail "--help did not print the host's usage"
  same "$WORK/last-post.txt" "$WORK/post-help.txt" "--help changed the last post"
  ;;
*)
  fail "unknown check"
  ;;
esac
echo "ok ($CHECK)"
