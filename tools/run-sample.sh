#!/usr/bin/env bash
# Registers Pellwick.dll in the build's private Wine prefix and runs the stand-in host on the
# bundled sample collection.
#
#   tools/run-sample.sh BUILD_DIR [--] [host options]
#
# Headless unless --interactive is among the options: the host chooses Collection > Flagged >
# Pellwick, presses "Copy to Clipboard" and the post goes to standard output: its exact bytes when
# that is a file or a pipe, readable on a terminal (lone carriage returns shown as line breaks,
# ANSI text as UTF-8). The exact bytes are also kept in BUILD_DIR/sample-post.txt, or in
# $PELLWICK_SAMPLE_POST. Interactive: the host's window with
# the plug-in's menu; each post copied is shown there and kept in the same file.
#
# Expects the Wine environment that `scripts/dev run` sets up (a display and a warm wineserver);
# kelvadon-standin --help lists the host options.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: tools/run-sample.sh BUILD_DIR [--] [host options]" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
shift
[ "${1:-}" = -- ] && shift

DLL=$BUILD/module/Pellwick.dll
HOST=$BUILD/tools/standin-host/kelvadon-standin.exe
POST=${PELLWICK_SAMPLE_POST:-$BUILD/sample-post.txt}
export WINEPREFIX=${WINEPREFIX:-$BUILD/wineprefix} WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}

say() { printf '[run-sample] %s\n' "$*" >&2; }

for f in "$DLL" "$HOST"; do
  [ -f "$f" ] || { say "$f is missing: build first (scripts/dev build)"; exit 1; }
done

mode=(--headless)
for arg in "$@"; do
  case "$arg" in
    --headless | --interactive) mode=() ;;
    # The host's usage text, and nothing else: the last post stays where it is.
    --help | -h | '/?') exec wine "$HOST" "$@" </dev/null ;;
  esac
done

# Registering again is harmless and makes a fresh prefix usable.
if ! wine regsvr32 /s "$DLL" </dev/null; then
  say "regsvr32 could not register $DLL"
  exit 1
fi

rm -f "$POST"
status=0
# Wine reads the command line in the Linux locale's character set: UTF-8 carries any header.
# PELLWICK_LOCALE (scripts/dev run --locale) is the Windows locale, C (English) without it.
LC_ALL=${PELLWICK_LOCALE:-C}.UTF-8 wine "$HOST" "${mode[@]}" --output "$(winepath -w "$POST")" "$@" </dev/null || status=$?
[ "$status" -eq 0 ] || { say "kelvadon-standin failed (exit status $status)"; exit "$status"; }

if [ -f "$POST" ]; then
  if [ -t 1 ]; then
    # CR LF and lone CR alike end a line on the terminal; the post is in the ANSI code page,
    # 1252 in English, the locale's own in another.
    case "${PELLWICK_LOCALE:-}" in
      ja_*) codepage=932 ;;
      zh_CN | zh_SG) codepage=936 ;;
      ko_*) codepage=949 ;;
      zh_*) codepage=950 ;;
      th_*) codepage=874 ;;
      cs_* | hr_* | hu_* | pl_* | ro_* | sk_* | sl_* | sq_*) codepage=1250 ;;
      be_* | bg_* | kk_* | mk_* | ru_* | sr_* | uk_*) codepage=1251 ;;
      el_*) codepage=1253 ;;
      az_* | tr_*) codepage=1254 ;;
      he_*) codepage=1255 ;;
      ar_* | fa_* | ur_*) codepage=1256 ;;
      et_* | lt_* | lv_*) codepage=1257 ;;
      vi_*) codepage=1258 ;;
      *) codepage=1252 ;;
    esac
    printf '%s\n' "$(sed -e 's/\r$//' -e 's/\r/\n/g' "$POST" | iconv -c -f "CP$codepage" -t UTF-8)"
  else
    cat "$POST"
  fi
  say "exact post: $POST"
fi
