#!/usr/bin/env bash
# Authenticode as a site signs: a code-signing certificate made here with
# openssl, the package made with it (windows_installer.sh), and every program
# in it and the package itself verified with osslsigncode.
#   check_windows_signing.sh BUILD_DIR TOOLCHAIN_DIR
set -uo pipefail
build=$(realpath "${1:?build folder}"); prefix=$(realpath "${2:?toolchain folder}")
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 077
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -nodes -subj "/O=Tarnvel/CN=Merolan test signing" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl could not make a certificate"
MEROLAN_SIGN_CERT=$work/cert.pem MEROLAN_SIGN_KEY=$work/key.pem \
  "$root/scripts/lib/windows_installer.sh" "$build" "$prefix" "$work/signed.msi" >/dev/null || fail "signing failed"
n=0
for f in "$work/signed-stage/files/"*.exe "$work/signed.msi"; do
  out=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$f" 2>&1) ||
    { echo "$out" | tail -n 5; fail "$(basename "$f"): signature not verified"; }
  echo "$out" | grep -q 'Subject: .*CN *= *Merolan test signing' || fail "$(basename "$f"): not signed by the test certificate"
  n=$((n + 1))
done
# A file changed after signing no longer verifies.
cp "$work/signed-stage/files/merolan.exe" "$work/changed.exe"
printf 'X' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/changed.exe" >/dev/null 2>&1; then
  fail "a changed program still verifies"
fi
echo "$n files signed and verified; a changed program is refused"
