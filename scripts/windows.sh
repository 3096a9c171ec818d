#!/usr/bin/env bash
# The Windows leg: builds the Windows toolchain when this machine has none yet
# (about an hour, once), cross-builds Merolan for 64-bit Windows into
# build-win64/, runs its tests under Wine against a private MariaDB on this
# machine, and makes the installer.
#   windows.sh [--sign-cert CERT.pem --sign-key KEY.pem [--sign-pass-file FILE]
#              [--sign-timestamp URL]] [ctest args...]     BUILD_DIR to change build-win64/
# With a site's code-signing certificate the programs and the installer are
# signed with Authenticode (osslsigncode).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-win64}
sign_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sign-cert|--sign-key|--sign-pass-file)
      [ -f "${2:-}" ] || { echo "windows.sh: $1 needs a file" >&2; exit 2; }
      var=$(echo "${1#--sign-}" | tr 'a-z-' 'A-Z_')
      sign_args+=("-DMEROLAN_WIN_SIGN_$var=$(realpath "$2")"); shift 2 ;;
    --sign-timestamp)
      [ -n "${2:-}" ] || { echo "windows.sh: $1 needs a URL" >&2; exit 2; }
      sign_args+=("-DMEROLAN_WIN_SIGN_TIMESTAMP=$2"); shift 2 ;;
    *) break ;;
  esac
done
"$root/scripts/install_deps.sh"
prefix=$("$root/scripts/windows_toolchain.sh" | tail -n 1)
echo "Windows toolchain: $prefix"
# A build configured against another toolchain keeps that toolchain's Qt in
# its cache: it starts afresh.
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -q "^Qt6_DIR:PATH=$prefix/" "$build/CMakeCache.txt"; then
  echo "The toolchain changed: configuring $build afresh"
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DMEROLAN_WIN_PREFIXES="$prefix/qt;$prefix/sodium;$prefix/mariadb" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DMEROLAN_WIN_TOOLCHAIN="$prefix" -DMEROLAN_TEST_DB_PORT=23416 "${sign_args[@]}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
status=0
# A test that fails is run once more before it counts: Wine, not the
# program, now and then fails a start (seen once for the installer's test,
# in 0.3 s, passing at once when run again). Both results stay in the output.
ctest --output-on-failure --timeout 600 --repeat until-pass:2 "$@" || status=$?
"$root/scripts/lib/mariadb_local.sh" stop "$build/testdb" || true
exit $status
