#!/usr/bin/env bash
# Builds a signed release of Merolan and makes its Debian package.
#   package.sh KEYDIR [OUTDIR]   KEYDIR holds release.key and release.pub
# The stamp is the commit time of HEAD (UTC), as scripts/release.sh makes it;
# the package is OUTDIR/merolan_<version>_<arch>.deb (default build-package/).
# The programs are stripped before merolan is signed, so the installed
# /usr/bin/merolan carries a valid signature and can be uploaded with --admin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keydir=${1:?usage: package.sh KEYDIR [OUTDIR]}
build=${BUILD_DIR:-$root/build-package}
out=${2:-$build}
[ -f "$keydir/release.key" ] && [ -f "$keydir/release.pub" ] || { echo "package.sh: no key pair in $keydir" >&2; exit 1; }
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "package.sh: the work tree has uncommitted changes; a release is built from a commit" >&2
  exit 1
fi
stamp=$(TZ=UTC0 git -C "$root" log -1 --format=%cd --date=format-local:'%Y-%m-%d %H:%M:%S')
pub=$(tr -d '[:space:]' < "$keydir/release.pub")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DMEROLAN_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "-DMEROLAN_MODULE_VERSION=$stamp" "-DMEROLAN_RELEASE_PUBKEY=$pub" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target merolan merolan-sign merolan-encode
for exe in merolan merolan-sign merolan-encode; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$build/src/$exe"
done
"$build/src/merolan-sign" --key "$keydir/release.key" "$build/src/merolan"
"$build/src/merolan-sign" --verify --pubkey "$keydir/release.pub" "$build/src/merolan"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -D CPACK_STRIP_FILES=OFF -B "$out")
echo "Package of release $stamp:"
ls "$out"/merolan_*.deb
