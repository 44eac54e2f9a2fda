#!/usr/bin/env bash
# Writes the release files of a build tree (scripts/dev release).
#
#   installer/release.sh BUILD_DIR DIST_DIR [--sign CERT.pfx [--timestamp URL]]
#
# DIST_DIR then holds, for the project's VERSION:
#   Pellwick-VERSION-setup.exe   the setup program
#   Pellwick-VERSION.zip         Pellwick.dll, README.txt and the setup
#   Pellwick-VERSION-debug.zip   Pellwick.dll.debug, the DLL's debug information
#   README.txt                   the user's README, also in the zip and installed with Pellwick
#   SHA256SUMS                   the checksums of the four
# One commit gives the same files byte for byte: every file time is pinned to the commit's time
# (SOURCE_DATE_EPOCH), and the archives hold their files in a fixed order, without extra fields.
#
# --sign signs Pellwick.dll, the uninstaller and the setup with Authenticode (SHA-256) before
# anything is packed or summed; the certificate's password comes from PELLWICK_SIGN_PASSWORD
# (empty or unset: none). --timestamp has a timestamp server countersign each signature. The
# files are written to a temporary folder beside DIST_DIR and take its place only when all of
# them are done: a failed release leaves DIST_DIR as it was.
set -euo pipefail

usage() { sed -n '4p' "$0" | sed 's/^# *//' >&2; exit 2; }
[ $# -ge 2 ] || usage
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "$1" && pwd)
DIST=$2
shift 2
CERT=
TIMESTAMP=
while [ $# -gt 0 ]; do
  case "$1" in
    --sign) [ $# -ge 2 ] || usage; CERT=$2; shift 2 ;;
    --timestamp) [ $# -ge 2 ] || usage; TIMESTAMP=$2; shift 2 ;;
    *) usage ;;
  esac
done
[ -z "$TIMESTAMP" ] || [ -n "$CERT" ] || { echo "release.sh: --timestamp needs --sign" >&2; exit 2; }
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

# A failure leaves DIST_DIR as it was; the temporary files go with the trap below.
failed() { echo "release.sh: $*; $DIST is as it was" >&2; exit 1; }

STAGE=$(mktemp -d)
SECRET=
NEW=
trap 'rm -rf "$STAGE" ${SECRET:+"$SECRET"} ${NEW:+"$NEW"}' EXIT
trap 'exit 1' HUP INT TERM

if [ -n "$CERT" ]; then
  { [ -f "$CERT" ] && [ -r "$CERT" ]; } || failed "no certificate $CERT"
  command -v osslsigncode >/dev/null || failed "osslsigncode (Debian's osslsigncode) is missing"
  PELLWICK_SIGN_CERT=$(realpath "$CERT")
  PELLWICK_SIGN_TIMESTAMP=$TIMESTAMP
  PELLWICK_SIGN_PASSFILE=
  if [ -n "${PELLWICK_SIGN_PASSWORD:-}" ]; then
    # The password goes to osslsigncode through a file only this user can read, never through
    # a command line (which ps shows); the file goes at the end. The programs started from here
    # do not get the variable either.
    SECRET=$(mktemp -d)
    PELLWICK_SIGN_PASSFILE=$SECRET/password
    (umask 077 && printf '%s' "$PELLWICK_SIGN_PASSWORD" >"$PELLWICK_SIGN_PASSFILE")
  fi
  unset PELLWICK_SIGN_PASSWORD
  export PELLWICK_SIGN_CERT PELLWICK_SIGN_PASSFILE PELLWICK_SIGN_TIMESTAMP
fi

# The DLL first: the setup packs it, signed or not, and the zip holds the same file.
cp "$BUILD/module/Pellwick.dll" "$BUILD/module/Pellwick.dll.debug" "$STAGE/"
if [ -n "$CERT" ]; then
  # The signature goes into the certificate table at the end of the file: the sections, and
  # with them the code and the debuglink to Pellwick.dll.debug, stay as they are.
  "$HERE/sign.sh" "$STAGE/Pellwick.dll" "Pellwick $VERSION" || failed "Pellwick.dll could not be signed"
fi
PELLWICK_SETUP_DLL=$STAGE/Pellwick.dll "$HERE/make-setup.sh" "$BUILD" "$STAGE" >/dev/null ||
  failed "the setup could not be built${CERT:+ and signed}"
chmod 644 "$STAGE"/*
touch -d "@$SOURCE_DATE_EPOCH" "$STAGE"/*

SETUP=Pellwick-$VERSION-setup.exe
mkdir -p "$(dirname "$DIST")"
NEW=$(mktemp -d "$(cd "$(dirname "$DIST")" && pwd)/.$(basename "$DIST").XXXXXX")
# mktemp's folder is private; the release folder is made as mkdir would make it.
chmod "$(printf '%o' $((0777 & ~8#$(umask))))" "$NEW"
cp -p "$STAGE/$SETUP" "$STAGE/README.txt" "$NEW/"
(cd "$STAGE" && zip -q -X -D "$NEW/Pellwick-$VERSION.zip" Pellwick.dll README.txt "$SETUP")
(cd "$STAGE" && zip -q -X -D "$NEW/Pellwick-$VERSION-debug.zip" Pellwick.dll.debug)
(cd "$NEW" && sha256sum "$SETUP" "Pellwick-$VERSION.zip" "Pellwick-$VERSION-debug.zip" README.txt >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$NEW"/*
rm -rf "$DIST"
mv "$NEW" "$DIST"
NEW=
ls -l "$DIST" >&2
