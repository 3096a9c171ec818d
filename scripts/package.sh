#!/usr/bin/env bash
# Builds a signed release of Merolan (scripts/release.sh) and makes its Debian package.
#   package.sh KEYDIR [OUTDIR]   KEYDIR holds release.key and release.pub
# The package is OUTDIR/merolan_<version>_<arch>.deb (default build-package/).
# Every program the package ships is stripped before merolan is signed, so the installed
# /usr/bin/merolan carries a valid signature and can be uploaded with --admin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keydir=${1:?usage: package.sh KEYDIR [OUTDIR]}
build=${BUILD_DIR:-$root/build-package}
out=${2:-$build}
BUILD_DIR=$build RELEASE_STRIP=1 RELEASE_CMAKE_ARGS="-DCMAKE_INSTALL_PREFIX=/usr" "$root/scripts/release.sh" "$keydir"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -D CPACK_STRIP_FILES=OFF -B "$out")
ls "$out"/merolan_*.deb
