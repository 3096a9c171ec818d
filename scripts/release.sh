#!/usr/bin/env bash
# Builds a release of Merolan and signs it.
#   release.sh KEYDIR     KEYDIR holds release.key and release.pub (merolan-sign --keygen KEYDIR)
# The version stamp is the commit time of HEAD in UTC ("yyyy-mm-dd hh:nn:ss"),
# the trusted public key is KEYDIR/release.pub. The signed program is
# build-release/src/merolan; run it with --admin to upload it.
# RELEASE_STRIP=1 strips every program the package ships before signing;
# RELEASE_CMAKE_ARGS adds configure settings (scripts/package.sh uses both).
# RELEASE_UNCOMMITTED=1 builds uncommitted changes too, for a check whose
# build is never released (the package's test, scripts/lib/check_package.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keydir=${1:?usage: release.sh KEYDIR}
build=${BUILD_DIR:-$root/build-release}
[ -f "$keydir/release.key" ] && [ -f "$keydir/release.pub" ] || { echo "release.sh: no key pair in $keydir" >&2; exit 1; }
if [ "${RELEASE_UNCOMMITTED:-0}" != 1 ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the work tree has uncommitted changes; a release is built from a commit" >&2
  exit 1
fi
stamp=$(TZ=UTC0 git -C "$root" log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M:%S')
pub=$(tr -d '[:space:]' < "$keydir/release.pub")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DMEROLAN_BUILD_TESTS=OFF \
  "-DMEROLAN_MODULE_VERSION=$stamp" "-DMEROLAN_RELEASE_PUBKEY=$pub" ${RELEASE_CMAKE_ARGS:-} >/dev/null
# Every program the package ships (the build lists them in programs.txt).
mapfile -t programs < "$build/programs.txt"
targets=()
for exe in "${programs[@]}"; do targets+=(--target "$(basename "$exe")"); done
cmake --build "$build" -j "${JOBS:-$(nproc)}" "${targets[@]}"
if [ "${RELEASE_STRIP:-0}" = 1 ]; then
  for exe in "${programs[@]}"; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$exe"
  done
fi
# The tool takes module, platform and stamp from the program; the stamp given must match it.
"$build/src/merolan-sign" --key "$keydir/release.key" --stamp "$stamp" "$build/src/merolan"
"$build/src/merolan-sign" --verify --pubkey "$keydir/release.pub" "$build/src/merolan"
echo "Signed release $stamp: $build/src/merolan"
