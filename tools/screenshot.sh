#!/usr/bin/env bash
# Pictures of the posting dialog as the user sees it, with sample header and footer, at 96, 120
# and 144 dots per inch.
#
#   tools/screenshot.sh <build dir> <png file>
#
# The 96-dpi picture goes to the file given, the others beside it with -120dpi and -144dpi
# before the extension. Needs DISPLAY (a fresh Xvfb) and WINEPREFIX with the dialog's fonts:
# scripts/dev screenshot prepares both. Runs dialog-preview.exe and cuts its window out of a
# picture of the screen.
set -euo pipefail
build=$1
out=$2
preview=$build/tools/dialog-preview/dialog-preview.exe
[ -f "$preview" ] || { echo "screenshot: $preview is not built" >&2; exit 1; }

# The old server must be gone before the new one starts (-p fails while it is still there):
# after -k it is on its way out, so -w returns once it has exited.
restart_wine() {
  wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w || { echo "screenshot: the Wine server did not exit within 30 s" >&2; exit 1; }
  wineserver -p </dev/null >/dev/null 2>&1 || { echo "screenshot: wineserver -p failed" >&2; exit 1; }
  wine wineboot </dev/null >/dev/null 2>&1
}

# There is no window manager on Xvfb to draw the frame and caption: Wine draws them itself
# when asked not to leave them to one (an X11 driver option). The resolution is set for each
# picture; both are restored afterwards (Wine reads the resolution when its server starts).
appkey='HKCU\Software\Wine\X11 Driver'
dpikey='HKCU\Control Panel\Desktop'
decorated=$(wine reg query "$appkey" /v Decorated >/dev/null 2>&1 && echo yes || true)
dpi=$(wine reg query "$dpikey" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" { print $3 }' || true)
restore() {
  [ -n "$decorated" ] || wine reg delete "$appkey" /v Decorated /f >/dev/null 2>&1 || true
  if [ -n "$dpi" ]; then
    wine reg add "$dpikey" /v LogPixels /t REG_DWORD /d "$((dpi))" /f >/dev/null 2>&1 || true
  else
    wine reg delete "$dpikey" /v LogPixels /f >/dev/null 2>&1 || true
  fi
  restart_wine
}
trap restore EXIT
[ -n "$decorated" ] || wine reg add "$appkey" /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1

# One picture at the resolution the Wine server was started with.
picture() {
  local file=$1 report pid left top right bottom window shot previous=
  report=$(mktemp)
  # It closes itself at the latest after 30 s; once the picture is taken Alt+F4 closes it.
  wine "$preview" --close-after 30000 >"$report" 2>/dev/null </dev/null &
  pid=$!
  for _ in $(seq 100); do
    grep -q '^window:' "$report" && break
    sleep 0.1
  done
  read -r _ left top right bottom window < <(grep '^window:' "$report" | tr -d '\r') || {
    echo "screenshot: the dialog did not come up within 10 s" >&2; kill "$pid" 2>/dev/null; exit 1; }
  # Active (the X focus on its window), then painted: two pictures in a row the same.
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ] && break
    sleep 0.1
  done
  [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ] || {
    echo "screenshot: the dialog did not take the focus within 10 s" >&2; kill "$pid" 2>/dev/null; exit 1; }
  mkdir -p "$(dirname "$file")"
  local crop="$((right - left))x$((bottom - top))+$left+$top"
  for _ in $(seq 50); do
    xwd -root -silent >"$report.xwd"
    shot=$(convert "xwd:$report.xwd" -crop "$crop" +repage rgb:- | md5sum)
    [ "$shot" = "$previous" ] && break
    previous=$shot
    sleep 0.1
  done
  [ "$shot" = "$previous" ] || { echo "screenshot: the dialog kept changing for 5 s" >&2; kill "$pid" 2>/dev/null; exit 1; }
  convert "xwd:$report.xwd" -crop "$crop" +repage "$file"
  rm -f "$report.xwd"
  xdotool key alt+F4
  wait "$pid" || true
  rm -f "$report"
  echo "screenshot: $file"
}

for resolution in 96 120 144; do
  wine reg add "$dpikey" /v LogPixels /t REG_DWORD /d "$resolution" /f >/dev/null
  restart_wine
  file=$out
  [ "$resolution" = 96 ] || file=${out%.png}-${resolution}dpi.png
  picture "$file"
done
