#!/usr/bin/env bash
# Writes the release files of a build tree (scripts/dev release).
#
#   installer/release.sh BUILD_DIR DIST_DIR
#
# DIST_DIR then holds, for the project's VERSION:
#   Pellwick-VERSION-setup.exe   the setup program
#   Pellwick-VERSION.zip         Pellwick.dll, README.txt and the setup
#   Pellwick-VERSION-debug.zip   Pellwick.dll.debug, the DLL's debug information
#   README.txt                   the user's README, also in the zip and installed with Pellwick
#   SHA256SUMS                   the checksums of the four
# One commit gives the same files byte for byte: every file time is pinned to the commit's time
# (SOURCE_DATE_EPOCH), and the archives hold their files in a fixed order, without extra fields.
set -euo pipefail

[ $# -eq 2 ] || { sed -n '4p' "$0" | sed 's/^# *//' >&2; exit 2; }
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "$1" && pwd)
DIST=$2
# shellcheck source=/dev/null
. "$BUILD/installer/version.env"
VERSION=$PELLWICK_VERSION
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$HERE" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH
# Zip stores local times.
export TZ=UTC

for f in Pellwick.dll Pellwick.dll.debug; do
  [ -f "$BUILD/module/$f" ] || { echo "release.sh: $BUILD/module/$f is missing: build first" >&2; exit 1; }
done
command -v zip >/dev/null || { echo "release.sh: zip is missing" >&2; exit 1; }

STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
"$HERE/make-setup.sh" "$BUILD" "$STAGE" >/dev/null
cp "$BUILD/module/Pellwick.dll" "$BUILD/module/Pellwick.dll.debug" "$STAGE/"
chmod 644 "$STAGE"/*
touch -d "@$SOURCE_DATE_EPOCH" "$STAGE"/*

SETUP=Pellwick-$VERSION-setup.exe
rm -rf "$DIST"
mkdir -p "$DIST"
DIST=$(cd "$DIST" && pwd)
cp -p "$STAGE/$SETUP" "$STAGE/README.txt" "$DIST/"
(cd "$STAGE" && zip -q -X -D "$DIST/Pellwick-$VERSION.zip" Pellwick.dll README.txt "$SETUP")
(cd "$STAGE" && zip -q -X -D "$DIST/Pellwick-$VERSION-debug.zip" Pellwick.dll.debug)
(cd "$DIST" && sha256sum "$SETUP" "Pellwick-$VERSION.zip" "Pellwick-$VERSION-debug.zip" README.txt >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$DIST"/*
ls -l "$DIST" >&2
