#!/usr/bin/env bash
# Makes the Debian package the way scripts/package.sh does (a release build
# of its own, every program stripped, merolan signed with a key pair made
# for the check, then CPack) and checks it: the files it installs and their
# owners and modes, the control fields (the libraries computed by
# dpkg-shlibdeps), the desktop entry, the AppStream data, the udev rule, the
# programs stripped and merolan's signature, and lintian without errors.
#   check_package.sh BUILD_DIR      exit 77 when the Debian tools are missing
# The release build lies in BUILD_DIR/package-check and is kept, so a later
# check builds only what changed. It builds the work tree as it is, with
# uncommitted changes (RELEASE_UNCOMMITTED=1): its package is never released.
set -uo pipefail
build=$(realpath "${1:?usage: check_package.sh BUILD_DIR}")
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "$tool not installed (scripts/install_deps.sh)" >&2; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

"$build/src/merolan-sign" --keygen "$out/keys" || { echo "FAIL: no key pair"; exit 1; }
BUILD_DIR=$build/package-check RELEASE_UNCOMMITTED=1 "$root/scripts/package.sh" "$out/keys" "$out/deb" \
  >"$out/package.log" 2>&1 || { cat "$out/package.log"; echo "FAIL: scripts/package.sh"; exit 1; }
debs=("$out"/deb/merolan_*_"$(dpkg --print-architecture)".deb)
[ -f "${debs[0]}" ] || { ls "$out/deb"; echo "FAIL: no merolan_<version>_<arch>.deb"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = merolan ] || fail "Package: $(field Package)"
[[ "$(field Version)" =~ ^[0-9]+\.[0-9]+\+[0-9]{8}\.[0-9]{6}$ ]] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# From the binaries: Qt, the MariaDB client, libsodium, zlib, the C++ runtime.
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libmariadb3 libsodium23 zlib1g \
           qt6-qpa-plugins; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib"
done

# Files, owners and modes.
dpkg-deb -c "$deb" >"$out/contents"
expect=(
  "-rwxr-xr-x root/root ./usr/bin/merolan"
  "-rwxr-xr-x root/root ./usr/bin/merolan-sign"
  "-rwxr-xr-x root/root ./usr/bin/merolan-encode"
  "-rwxr-xr-x root/root ./usr/bin/merolan-report"
  "-rw-r--r-- root/root ./usr/share/applications/com.tarnvel.Merolan.desktop"
  "-rw-r--r-- root/root ./usr/share/icons/hicolor/72x72/apps/com.tarnvel.Merolan.png"
  "-rw-r--r-- root/root ./usr/share/metainfo/com.tarnvel.Merolan.metainfo.xml"
  "-rw-r--r-- root/root ./usr/lib/udev/rules.d/70-merolan-card-reader.rules"
  "-rw-r--r-- root/root ./usr/share/merolan/merolan-deploy.cfg"
  "-rw-r--r-- root/root ./usr/share/doc/merolan/README.md"
  "-rw-r--r-- root/root ./usr/share/doc/merolan/docs/releases.md"
  "-rw-r--r-- root/root ./usr/share/doc/merolan/docs/card-reader.md"
  "-rw-r--r-- root/root ./usr/share/doc/merolan/copyright"
  "-rw-r--r-- root/root ./usr/share/doc/merolan/changelog.gz"
  "-rw-r--r-- root/root ./usr/share/man/man1/merolan.1.gz"
  "-rw-r--r-- root/root ./usr/share/man/man1/merolan-sign.1.gz"
  "-rw-r--r-- root/root ./usr/share/man/man1/merolan-report.1.gz"
  "-rw-r--r-- root/root ./usr/share/doc/merolan/docs/reports.md"
)
for e in "${expect[@]}"; do
  read -r mode owner path <<<"$e"
  awk -v m="$mode" -v o="$owner" -v p="$path" '$1 == m && $2 == o && $6 == p { found = 1 } END { exit !found }' \
    "$out/contents" || fail "missing or wrong: $e"
done
awk '$6 !~ /^\.\/usr\// && $6 != "./" { print }' "$out/contents" | grep . && fail "files outside /usr"

# What is inside.
pkg="$out/root"
dpkg-deb -x "$deb" "$pkg"
desktop-file-validate "$pkg/usr/share/applications/com.tarnvel.Merolan.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=merolan' "$pkg/usr/share/applications/com.tarnvel.Merolan.desktop" || fail "Exec is not merolan"
grep -qx 'Icon=com.tarnvel.Merolan' "$pkg/usr/share/applications/com.tarnvel.Merolan.desktop" || fail "Icon"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$pkg/usr/share/metainfo/com.tarnvel.Merolan.metainfo.xml" || fail "appstreamcli validate"
fi
grep -q 'ATTRS{idVendor}=="ffff", ATTRS{idProduct}=="0035", TAG+="uaccess"' \
  "$pkg/usr/lib/udev/rules.d/70-merolan-card-reader.rules" || fail "udev rule"
# Every program the package ships is stripped, and merolan still carries
# its signature (stripped before it was signed).
programs=$(find "$pkg/usr" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' sh {} \; -print | sort)
[ -n "$programs" ] || fail "no programs in the package"
for exe in $programs; do
  file -b "$exe" | grep -q ', stripped$' || fail "${exe#"$pkg"} not stripped"
done
"$pkg/usr/bin/merolan-sign" --verify --pubkey "$out/keys/release.pub" "$pkg/usr/bin/merolan" >/dev/null ||
  fail "merolan's signature does not verify"
"$pkg/usr/bin/merolan-sign" >/dev/null 2>&1; [ $? -eq 2 ] || fail "merolan-sign does not run"
dpkg-deb -e "$deb" "$out/control"
sh -n "$out/control/postinst" || fail "postinst syntax"

# lintian: errors fail the check; warnings are listed.
lintian --fail-on error "$deb" >"$out/lintian" 2>&1
status=$?
cat "$out/lintian"
[ $status -eq 0 ] || fail "lintian reports errors"

[ $fails -eq 0 ] && echo "package ok" || echo "$fails check(s) failed"
exit $(( fails > 0 ))
