#!/usr/bin/env bash
# Builds Pellwick's setup program from a build tree with NSIS (makensis).
#
#   installer/make-setup.sh BUILD_DIR OUT_DIR [VERSION]
#
# Writes OUT_DIR/README.txt and OUT_DIR/Pellwick-VERSION-setup.exe, packing
# BUILD_DIR/module/Pellwick.dll (or $PELLWICK_SETUP_DLL). VERSION defaults to the project's
# version, which CMake writes to BUILD_DIR/installer/version.env; tests of upgrades pass others.
# Every file time is pinned to SOURCE_DATE_EPOCH (by default the time of the last commit): the
# setup keeps the times of the files it packs, and one commit gives one setup, byte for byte.
# With PELLWICK_SIGN_CERT set (release.sh --sign), the uninstaller inside and the setup are
# signed by installer/sign.sh, which reads the rest of its settings from the environment too.
set -euo pipefail

[ $# -ge 2 ] || { sed -n '4p' "$0" | sed 's/^# *//' >&2; exit 2; }
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "$1" && pwd)
OUT=$2
# shellcheck source=/dev/null
. "$BUILD/installer/version.env"
VERSION=${3:-$PELLWICK_VERSION}
DLL=${PELLWICK_SETUP_DLL:-$BUILD/module/Pellwick.dll}
ICON=$BUILD/module/Pellwick.ico
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$HERE" log -1 --format=%ct 2>/dev/null || echo 0)
fi

for f in "$DLL" "$ICON"; do
  [ -f "$f" ] || { echo "make-setup.sh: $f is missing: build first" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "make-setup.sh: makensis (Debian's nsis) is missing" >&2; exit 1; }

mkdir -p "$OUT"
STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
cp "$DLL" "$STAGE/Pellwick.dll"
# sed_replacement TEXT: TEXT as the replacement of a sed s command: "/", "&" and "\" stand for themselves.
sed_replacement() { printf '%s' "$1" | sed -e 's/[\/&]/\\&/g'; }
# Notepad wants CR LF.
sed -e "s/@VERSION@/$(sed_replacement "$VERSION")/g" -e "s/@COPYRIGHT@/$(sed_replacement "$PELLWICK_COPYRIGHT")/g" \
  -e 's/$/\r/' "$HERE/README.txt.in" >"$STAGE/README.txt"
chmod 644 "$STAGE"/*
touch -d "@$SOURCE_DATE_EPOCH" "$STAGE"/*

SETUP=$OUT/Pellwick-$VERSION-setup.exe
sign=()
[ -z "${PELLWICK_SIGN_CERT:-}" ] || sign=("-DSIGN=$HERE/sign.sh")
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$VERSION" "-DPUBLISHER=$PELLWICK_PUBLISHER" "-DCOPYRIGHT=$PELLWICK_COPYRIGHT" \
  "-DSTAGE=$STAGE" "-DICON=$ICON" "-DOUTFILE=$(realpath -m "$SETUP")" "${sign[@]}" "$HERE/Pellwick.nsi" >&2
cp -p "$STAGE/README.txt" "$OUT/README.txt"
chmod 644 "$SETUP"
touch -d "@$SOURCE_DATE_EPOCH" "$SETUP"
echo "$SETUP"
