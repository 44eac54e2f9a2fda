#!/usr/bin/env bash
# Signs a Windows program in place: Authenticode, SHA-256, through osslsigncode. release.sh calls
# it for Pellwick.dll, makensis for the uninstaller inside the setup and for the setup itself.
#
#   installer/sign.sh FILE DESCRIPTION
#
# DESCRIPTION is the program's name in the signature (Windows shows it when it asks for
# administrator rights). The rest comes from the environment, set by release.sh:
#   PELLWICK_SIGN_CERT       the certificate with its private key (PKCS#12, .pfx)
#   PELLWICK_SIGN_PASSFILE   a private file holding the certificate's password; unset: none
#   PELLWICK_SIGN_TIMESTAMP  an RFC 3161 timestamp server; unset: no timestamp
#   SOURCE_DATE_EPOCH        the signing time written into the signature
# The password never appears on a command line: osslsigncode reads it from the file.
set -euo pipefail

[ $# -eq 2 ] || { sed -n '5p' "$0" | sed 's/^# *//' >&2; exit 2; }
FILE=$1
DESCRIPTION=$2
: "${PELLWICK_SIGN_CERT:?sign.sh: PELLWICK_SIGN_CERT names no certificate}"

options=(-pkcs12 "$PELLWICK_SIGN_CERT" -h sha256 -n "$DESCRIPTION")
[ -z "${PELLWICK_SIGN_PASSFILE:-}" ] || options+=(-readpass "$PELLWICK_SIGN_PASSFILE")
[ -z "${PELLWICK_SIGN_TIMESTAMP:-}" ] || options+=(-ts "$PELLWICK_SIGN_TIMESTAMP")
# The signature's own time is the commit's, as every other time in the release: with the same
# certificate and no timestamp server, one commit signs to the same bytes. A timestamp server's
# countersignature carries the real time (and differs on every run).
[ -z "${SOURCE_DATE_EPOCH:-}" ] || options+=(-time "$SOURCE_DATE_EPOCH")

signed=$FILE.signed
rm -f "$signed"
status=0
out=$(osslsigncode sign "${options[@]}" -in "$FILE" -out "$signed" 2>&1) || status=$?
if [ "$status" -ne 0 ] || [ ! -s "$signed" ]; then
  rm -f "$signed"
  {
    echo "sign.sh: could not sign $(basename "$FILE") with $PELLWICK_SIGN_CERT:"
    if grep -qiE 'wrong password|mac verify failure' <<<"$out"; then
      echo "  the password is wrong (PELLWICK_SIGN_PASSWORD holds the certificate's password)"
    elif [ -n "${PELLWICK_SIGN_TIMESTAMP:-}" ] && grep -qi 'timestamp' <<<"$out"; then
      echo "  no timestamp from $PELLWICK_SIGN_TIMESTAMP"
    fi
    grep -v '^$' <<<"$out" | sed 's/^/  osslsigncode: /'
  } >&2
  exit 1
fi
mv -f "$signed" "$FILE"
