#!/usr/bin/env bash
# The release files (installer/release.sh) as the maintainer makes them, each check in a folder
# of its own; no Wine needed.
#
#   release_test.sh CHECK BUILD_DIR OBJDUMP
#
#   unsigned_release  without --sign the release is what it always was: no signature in the DLL
#                     or the setup, the DLL as built, the setup as make-setup.sh makes it, and
#                     the same bytes on every run, PELLWICK_SIGN_PASSWORD set or not
#   failed_signing    a wrong or missing password, a missing certificate, a timestamp server
#                     that does not answer and a failed signature of the uninstaller or the setup
#                     each fail the release with a message saying so; dist/ stays as it was (or
#                     absent), and no temporary file stays behind
#
# Everything happens in BUILD_DIR/release-tests/CHECK, which goes at the end.
set -euo pipefail

CHECK=$1
BUILD=$(cd "$2" && pwd)
OBJDUMP=$3
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$BUILD/release-tests/$CHECK
rm -rf "$WORK"
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT
# shellcheck source=/dev/null
. "$BUILD/installer/version.env"
VERSION=$PELLWICK_VERSION
SETUP=Pellwick-$VERSION-setup.exe

fail() {
  echo "FAIL ($CHECK): $*" >&2
  exit 1
}
step() { echo "-- $*"; }

# What a folder holds, to compare: names, sizes, modes, times and contents.
listing() { (cd "$1" && find . -mindepth 1 -printf '%p %s %m %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }

# A program without a certificate table (the PE header's security directory is empty).
expect_unsigned() {
  local headers
  headers=$("$OBJDUMP" -p "$1")
  grep -q '^Entry 4 00000000 00000000 Security Directory' <<<"$headers" || fail "$(basename "$1") is signed"
}

case "$CHECK" in
unsigned_release)
  step "release.sh without --sign, with and without PELLWICK_SIGN_PASSWORD"
  env -u PELLWICK_SIGN_PASSWORD "$ROOT/installer/release.sh" "$BUILD" "$WORK/plain" 2>/dev/null ||
    fail "the release failed"
  PELLWICK_SIGN_PASSWORD=unused "$ROOT/installer/release.sh" "$BUILD" "$WORK/with-password" 2>/dev/null ||
    fail "the release with PELLWICK_SIGN_PASSWORD set failed"
  [ "$(listing "$WORK/plain")" = "$(listing "$WORK/with-password")" ] ||
    fail "PELLWICK_SIGN_PASSWORD without --sign changed the release"

  step "the DLL as built, the setup as make-setup.sh makes it, no signature"
  (cd "$WORK/plain" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold the released files"
  mkdir -p "$WORK/files"
  (cd "$WORK/files" && unzip -q "$WORK/plain/Pellwick-$VERSION.zip")
  cmp "$BUILD/module/Pellwick.dll" "$WORK/files/Pellwick.dll" || fail "the zip's DLL is not the one built"
  setup=$("$ROOT/installer/make-setup.sh" "$BUILD" "$WORK/setup")
  cmp "$setup" "$WORK/plain/$SETUP" || fail "the released setup is not make-setup.sh's"
  cmp "$setup" "$WORK/files/$SETUP" || fail "the zip's setup is not make-setup.sh's"
  expect_unsigned "$WORK/files/Pellwick.dll"
  expect_unsigned "$WORK/plain/$SETUP"
  ;;

failed_signing)
  real=$(command -v osslsigncode) || fail "osslsigncode (Debian's osslsigncode) is missing"
  password="the right one $RANDOM"
  PELLWICK_SIGN_PASSWORD=$password "$ROOT/tests/installer/make-test-certificate.sh" "$WORK/certificate"
  cert=$WORK/certificate/signer.pfx
  # An osslsigncode that refuses the signature whose description ends in $REFUSE.
  mkdir -p "$WORK/bin"
  {
    echo '#!/bin/bash'
    echo "[ -n \"\${REFUSE:-}\" ] && [[ \" \$* \" == *\" -n Pellwick $VERSION \$REFUSE \"* ]] &&"
    echo '  { echo "refused for the test" >&2; exit 1; }'
    echo "exec '$real' \"\$@\""
  } >"$WORK/bin/osslsigncode"
  chmod +x "$WORK/bin/osslsigncode"
  # The release before: a failed one must leave it as it is.
  "$ROOT/installer/release.sh" "$BUILD" "$WORK/earlier" 2>/dev/null || fail "the unsigned release failed"
  earlier=$(listing "$WORK/earlier")

  # name | password (- for unset) | refused signature | release.sh options | expected message
  while IFS='|' read -r name pass refuse options message; do
    step "$name"
    read -ra opts <<<"${options//@CERT@/$cert}"
    if [ "$pass" = - ]; then
      env=(env -u PELLWICK_SIGN_PASSWORD)
    else
      env=(env "PELLWICK_SIGN_PASSWORD=${pass//@RIGHT@/$password}")
    fi
    for dist in "$WORK/none" "$WORK/earlier"; do
      tmp=$WORK/tmp
      rm -rf "$tmp"
      mkdir "$tmp"
      status=0
      TMPDIR=$tmp REFUSE=$refuse PATH=$WORK/bin:$PATH "${env[@]}" \
        "$ROOT/installer/release.sh" "$BUILD" "$dist" "${opts[@]}" 2>"$WORK/release.log" || status=$?
      [ "$status" = 1 ] || { cat "$WORK/release.log"; fail "$name: release.sh exited with $status, not 1"; }
      grep -qF "${message//@CERT@/$cert}" "$WORK/release.log" ||
        { cat "$WORK/release.log"; fail "$name: no message '$message'"; }
      grep -qF "is as it was" "$WORK/release.log" || fail "$name: release.sh did not say that the release failed"
      ! grep -qF "$password" "$WORK/release.log" || fail "$name: the password is in the messages"
      [ -z "$(ls -A "$tmp")" ] || fail "$name: left behind: $(ls -A "$tmp")"
      [ -z "$(find "$WORK" -maxdepth 1 -name '.*')" ] || fail "$name: left a half-made release folder"
    done
    [ ! -e "$WORK/none" ] || fail "$name: a failed release made dist/"
    [ "$(listing "$WORK/earlier")" = "$earlier" ] || fail "$name: a failed release changed dist/"
  done <<'ROWS'
wrong password|not the password||--sign @CERT@|the password is wrong
no password for a certificate that has one|-||--sign @CERT@|the password is wrong
no certificate|@RIGHT@||--sign @CERT@.missing|no certificate @CERT@.missing
a timestamp server that does not answer|@RIGHT@||--sign @CERT@ --timestamp http://127.0.0.1:9/|no timestamp from http://127.0.0.1:9/
the uninstaller's signature fails|@RIGHT@|Uninstaller|--sign @CERT@|the setup could not be built and signed
the setup's signature fails|@RIGHT@|Setup|--sign @CERT@|the setup could not be built and signed
ROWS
  ;;

*)
  fail "unknown check"
  ;;
esac
echo "ok ($CHECK)"
