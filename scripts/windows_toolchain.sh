#!/usr/bin/env bash
# Builds, once per machine, the libraries the Windows build of Merolan links:
# Qt 6 qtbase (static, so that merolan.exe is one self-contained file),
# libsodium (static) and MariaDB Connector/C (the DLL shipped as the client
# library), cross-built with MinGW-w64 from Debian's own source packages; zlib
# comes from libz-mingw-w64-dev.
#
#   windows_toolchain.sh            build what is missing, print the cache folder
#   windows_toolchain.sh --prefix   print the cache folder only (built or not)
#   windows_toolchain.sh --check    exit 0 when the cache is complete, else 1
#
# The cache lives outside the checkout (MEROLAN_WIN_CACHE, default
# /var/cache/merolan-win64), in a folder named by a hash of the build recipes
# below, the cross toolchain file and the source versions, so a changed recipe
# (not a changed package list or comment) builds
# afresh beside the old one. Each library has its own stamp: an interrupted run
# resumes with the first library not yet built. Nothing but Debian's archive is
# downloaded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${MEROLAN_WIN_CACHE:-/var/cache/merolan-win64}
toolchain_file=$root/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
jobs=${JOBS:-$(nproc)}

step() { printf '[windows_toolchain %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

ensure_packages() {
  local pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
              wine64 wine nsis wixl osslsigncode openssl qt6-base-dev qt6-base-dev-tools qt6-base-private-dev
              cmake ninja-build autoconf automake libtool make dpkg-dev xz-utils)
  local missing=() p
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    step "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
  fi
}

# Source packages come from the archive the binary packages come from: the
# existing entries, copied with the source type.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/merolan-deb-src.sources
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then return; fi
  if [ ! -e "$list" ]; then
    step "adding deb-src entries beside Debian's own"
    local f
    for f in /etc/apt/sources.list.d/debian.sources; do
      [ -e "$f" ] && sed -n 's/^Types: deb$/Types: deb-src/; /^#/d; p' "$f"
    done >"$list"
    if [ ! -s "$list" ] && [ -e /etc/apt/sources.list ]; then
      rm -f "$list"
      sed -n 's/^deb \(.*debian\.org.*\)$/deb-src \1/p' /etc/apt/sources.list \
        >/etc/apt/sources.list.d/merolan-deb-src.list
    fi
  fi
  apt-get update -qq
}

src_version() { apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n 1; }

cache_dir() {
  local versions
  versions="qt6-base=$(src_version qt6-base) libsodium=$(src_version libsodium) mariadb=$(src_version mariadb)"
  local h
  h=$(cat <(declare -f build_sodium build_mariadb build_qt) "$toolchain_file" <(echo "$versions") |
      sha256sum | cut -c1-12)
  echo "$cache_root/$h"
}

fetch_source() { # NAME DEST: unpacked Debian source (patches applied) in DEST/NAME-*
  local name=$1 dest=$2 v
  mkdir -p "$dest"
  # The newest version whose files the archive serves: a security update's
  # source may be listed before its files reach the mirror.
  for v in $(apt-cache showsrc --only-source "$name" | awk '/^Version:/ {print $2}' | sort -rV); do
    rm -rf "${dest:?}"/*
    if (cd "$dest" && apt-get source -qq "$name=$v" >/dev/null 2>"$dest.fetch.log"); then
      step "$name $v"
      return
    fi
  done
  cat "$dest.fetch.log" >&2
  echo "windows_toolchain: no version of the $name source could be fetched" >&2
  exit 1
}

build_sodium() {
  local out=$1/sodium work=$1/work/sodium
  [ -e "$out/.done" ] && return
  step "libsodium: source"
  rm -rf "$work" "$out"
  fetch_source libsodium "$work"
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'libsodium-*' | head -n 1)
  step "libsodium: configure and build (a few minutes)"
  (cd "$src" && autoreconf -fi >/dev/null 2>&1 &&
     ./configure -q --host=$triple --prefix="$out" --disable-shared --enable-static \
        CC=$triple-gcc-posix >/dev/null &&
     make -s -j"$jobs" >/dev/null && make -s install >/dev/null)
  touch "$out/.done"
}

build_mariadb() {
  local out=$1/mariadb work=$1/work/mariadb
  [ -e "$out/.done" ] && return
  step "MariaDB Connector/C: source (the mariadb package's libmariadb/)"
  rm -rf "$work" "$out"
  fetch_source mariadb "$work"
  local src
  src=$(find "$work" -maxdepth 2 -type d -name libmariadb -path '*/mariadb-*/libmariadb' | head -n 1)
  [ -n "$src" ] || { echo "no libmariadb/ in the mariadb source" >&2; exit 1; }
  step "MariaDB Connector/C: configure and build"
  # Schannel for TLS; the authentication plugins the servers of the plant may
  # ask for are built into the DLL, so no plugin folder is needed beside it.
  cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
    -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF \
    -DCLIENT_PLUGIN_DIALOG=STATIC -DCLIENT_PLUGIN_MYSQL_CLEAR_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_CACHING_SHA2_PASSWORD=STATIC -DCLIENT_PLUGIN_SHA256_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_CLIENT_ED25519=STATIC -DCLIENT_PLUGIN_MYSQL_OLD_PASSWORD=STATIC \
    -DCLIENT_PLUGIN_AUTH_GSSAPI_CLIENT=OFF -DCLIENT_PLUGIN_REMOTE_IO=OFF \
    -DCLIENT_PLUGIN_PVIO_NPIPE=STATIC -DCLIENT_PLUGIN_PVIO_SHMEM=STATIC -DCLIENT_PLUGIN_ZSTD=OFF \
    -DWITH_MYSQLCOMPAT=OFF >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
  cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log" >&2; exit 1; }
  cmake --install "$work/build" >/dev/null
  # The import library and the DLL side by side, wherever the install put them.
  mkdir -p "$out/bin"
  find "$work/build" -name 'libmariadb.dll' -exec cp {} "$out/bin/" \;
  touch "$out/.done"
}

build_qt() {
  local out=$1/qt work=$1/work/qt
  [ -e "$out/.done" ] && return
  step "Qt qtbase: source"
  rm -rf "$work" "$out"
  fetch_source qt6-base "$work"
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  # Debian's source lacks 3rdparty/wintab, so tablet events stay off. With
  # Direct2D off the windows plugin still names its DirectWrite font database:
  # direct2d stays on. Without OpenGL, its dynamic loading (dynamicgl) must go
  # too, or the windows plugin names the missing OpenGL classes. Static: the
  # program links Qt and its windows platform and style plugins in.
  step "Qt qtbase: configure"
  cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_pkg_config=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF \
    -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_direct2d=ON -DFEATURE_dynamicgl=OFF \
    >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log" >&2; exit 1; }
  local total
  total=$(ninja -C "$work/build" -n 2>/dev/null | grep -c '^\[' || true)
  step "Qt qtbase: build, about $total steps (about an hour on two cores)"
  # One progress line a minute instead of a thousand.
  ninja -C "$work/build" -j "$jobs" >"$work/build.log" 2>&1 &
  local pid=$!
  while kill -0 $pid 2>/dev/null; do
    sleep 60
    step "Qt qtbase: $(grep -o '^\[[0-9]*/[0-9]*\]' "$work/build.log" | tail -n 1)"
  done
  wait $pid || { tail -n 60 "$work/build.log" >&2; exit 1; }
  cmake --install "$work/build" >/dev/null
  touch "$out/.done"
}

mode=${1:-build}
case "$mode" in
  --prefix|--check)
    ensure_deb_src >/dev/null 2>&1 || true
    dir=$(cache_dir)
    if [ "$mode" = --prefix ]; then echo "$dir"; exit 0; fi
    [ -e "$dir/.complete" ] && exit 0 || exit 1 ;;
  build) ;;
  *) echo "usage: windows_toolchain.sh [--prefix|--check]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -ne 0 ] && [ ! -w "$cache_root" ]; then
  echo "windows_toolchain: run as root, or set MEROLAN_WIN_CACHE to a folder you can write" >&2; exit 1
fi
ensure_packages
ensure_deb_src
dir=$(cache_dir)
if [ -e "$dir/.complete" ]; then
  echo "$dir"
  exit 0
fi
mkdir -p "$dir"
step "building into $dir"
build_sodium "$dir"
build_mariadb "$dir"
build_qt "$dir"
rm -rf "$dir/work"
touch "$dir/.complete"
step "done"
echo "$dir"
