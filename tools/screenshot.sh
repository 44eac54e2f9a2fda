#!/usr/bin/env bash
# A picture of the posting dialog as the user sees it, with sample header and footer.
#
#   tools/screenshot.sh <build dir> <png file>
#
# Needs DISPLAY (a fresh Xvfb) and WINEPREFIX with the dialog's fonts: scripts/dev screenshot
# prepares both. Runs dialog-preview.exe and cuts its window out of a picture of the screen.
set -euo pipefail
build=$1
out=$2
preview=$build/tools/dialog-preview/dialog-preview.exe
[ -f "$preview" ] || { echo "screenshot: $preview is not built" >&2; exit 1; }

# There is no window manager on Xvfb to draw the frame and caption: Wine draws them itself
# when asked not to leave them to one (an X11 driver option, restored afterwards).
appkey='HKCU\Software\Wine\X11 Driver'
if ! wine reg query "$appkey" /v Decorated >/dev/null 2>&1; then
  wine reg add "$appkey" /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  trap 'wine reg delete "$appkey" /v Decorated /f >/dev/null 2>&1 || true' EXIT
fi

report=$(mktemp)
wine "$preview" --close-after 5000 >"$report" 2>/dev/null </dev/null &
pid=$!
for _ in $(seq 100); do
  grep -q '^window:' "$report" && break
  sleep 0.1
done
read -r _ left top right bottom < <(grep '^window:' "$report" | tr -d '\r') || {
  echo "screenshot: the dialog did not come up" >&2; kill "$pid" 2>/dev/null; exit 1; }
sleep 2  # let it paint and take the focus
mkdir -p "$(dirname "$out")"
xwd -root -silent | convert xwd:- -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out"
wait "$pid" || true
rm -f "$report"
echo "screenshot: $out"
