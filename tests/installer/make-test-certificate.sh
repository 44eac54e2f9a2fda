#!/usr/bin/env bash
# A throwaway code-signing certificate for the signing tests: a test CA and a signer it issued.
#
#   make-test-certificate.sh DIR
#
# Writes DIR/ca.pem (the CA's certificate: what a verifier is told to trust) and DIR/signer.pfx
# (the signer's certificate and key with the CA's certificate, PKCS#12), protected by the
# password in PELLWICK_SIGN_PASSWORD (empty or unset: none). Valid for two days from now.
set -euo pipefail

[ $# -eq 1 ] || { sed -n '4p' "$0" | sed 's/^# *//' >&2; exit 2; }
DIR=$1
mkdir -p "$DIR"
cd "$DIR"
export PELLWICK_SIGN_PASSWORD=${PELLWICK_SIGN_PASSWORD:-}
(
  umask 077
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Pellwick Test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
  openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj "/CN=Pellwick Test Signer"
  printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=codeSigning \
    >signer.ext
  openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile signer.ext -out signer.pem
  # The password from the environment: a command line would show it.
  openssl pkcs12 -export -in signer.pem -inkey signer.key -certfile ca.pem -name "Pellwick Test Signer" \
    -passout env:PELLWICK_SIGN_PASSWORD -out signer.pfx
  rm -f ca.key ca.srl signer.key signer.csr signer.ext signer.pem
) >/dev/null 2>&1 || { echo "make-test-certificate.sh: openssl failed" >&2; exit 1; }
