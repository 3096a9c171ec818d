#!/usr/bin/env bash
# Builds a release of Merolan and signs it.
#   release.sh KEYDIR     KEYDIR holds release.key and release.pub (merolan-sign --keygen KEYDIR)
# The version stamp is the commit time of HEAD in UTC ("yyyy-mm-dd hh:nn:ss"),
# the trusted public key is KEYDIR/release.pub. The signed program is
# build-release/src/merolan; run it with --admin to upload it.
# RELEASE_STRIP=1 strips the programs before signing; RELEASE_CMAKE_ARGS adds
# configure settings (scripts/package.sh uses both).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keydir=${1:?usage: release.sh KEYDIR}
build=${BUILD_DIR:-$root/build-release}
[ -f "$keydir/release.key" ] && [ -f "$keydir/release.pub" ] || { echo "release.sh: no key pair in $keydir" >&2; exit 1; }
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the work tree has uncommitted changes; a release is built from a commit" >&2
  exit 1
fi
stamp=$(TZ=UTC0 git -C "$root" log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M:%S')
pub=$(tr -d '[:space:]' < "$keydir/release.pub")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DMEROLAN_BUILD_TESTS=OFF \
  "-DMEROLAN_MODULE_VERSION=$stamp" "-DMEROLAN_RELEASE_PUBKEY=$pub" ${RELEASE_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target merolan merolan-sign merolan-encode
if [ "${RELEASE_STRIP:-0}" = 1 ]; then
  for exe in merolan merolan-sign merolan-encode; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$build/src/$exe"
  done
fi
# The tool takes module, platform and stamp from the program; the stamp given must match it.
"$build/src/merolan-sign" --key "$keydir/release.key" --stamp "$stamp" "$build/src/merolan"
"$build/src/merolan-sign" --verify --pubkey "$keydir/release.pub" "$build/src/merolan"
echo "Signed release $stamp: $build/src/merolan"
