#!/usr/bin/env bash
# The Windows installer under Wine, as an ordinary user of a plant PC meets
# it: an ordinary (non-root) Unix user in a Wine prefix of its own, no build
# folder on WINEPATH, Wine's own copies of what the program must bring turned
# off. It reads the family's names back from the package, installs it
# (the folder Tarnvel\Veyra智慧生产系统\Merolan, the Start-menu entry in the
# family's folder, the product's name in Programs and Features), makes the
# installed folder unwritable for
# that user, starts the installed program alone and its per-user copy alone
# up to their login dialogs, runs the upgrade that must stick (the hand-off
# test, as that user), writes a daily report, upgrades the package to the
# next build's (one entry in Programs and Features, the older one refused),
# and uninstalls it: the user's own files stay.
#   check_windows_installer.sh BUILD_DIR TOOLCHAIN_DIR DB_PORT DB_PASSWORD SQL_DIR
set -uo pipefail
build=$(realpath "${1:?build folder}"); prefix=$(realpath "${2:?toolchain folder}")
port=${3:?port}; pw=${4?password}; sqldir=$(realpath "${5:?sql dir}")
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "[$(date +%H:%M:%S)] $*"; }

# The ordinary user: as root, a system user of the test's own; otherwise the
# user running the test, who is ordinary already.
user=$("$root/scripts/lib/as_ordinary_user.sh" id -un) || fail "no ordinary user"
home=$(getent passwd "$user" | cut -d: -f6)
work=$(mktemp -d /var/tmp/merolan-installer.XXXXXX)
chmod 755 "$work"
export WINEPREFIX=$work/prefix
overrides="mscoree,mshtml=;winemenubuilder.exe=d;libsodium,libsodium-23,libgcc_s_seh-1,libstdc++-6,libwinpthread-1,Qt6Core,Qt6Gui,Qt6Widgets,Qt6Test=d"
as_user() {
  local envs=(HOME="$home" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="$overrides"
              PATH=/usr/bin:/bin LANG=C.UTF-8 "${TEST_ENV[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$user" -- env -i "${envs[@]}" "$@"
  else
    env -i "${envs[@]}" "$@"
  fi
}
TEST_ENV=()
cleanup() {
  as_user wineserver -k >/dev/null 2>&1
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# What the user gets: the two packages (this build's and the next build's),
# the family's client library, and the hand-off test with its SQL folder, in
# a folder the user may read (the checkout and the build may lie where only
# root may enter).
stamp=$(grep -m1 '^MEROLAN_MODULE_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)
next=$(date -u -d "$stamp UTC + 1 minute" '+%Y-%m-%d %H:%M:%S') || fail "bad stamp $stamp"
"$root/scripts/lib/windows_installer.sh" "$build" "$prefix" "$work/merolan-next.msi" "$next" >/dev/null ||
  fail "the next build's package could not be made"
cp "$build/merolan.msi" "$work/merolan.msi"
cp "$prefix/mariadb/bin/libmariadb.dll" "$work/libmysql64.dll"
mkdir -p "$work/tests" "$work/installed-probe"
cp -R "$sqldir" "$work/sql"
cp "$build/tests/deploy/tst_upgrade_handoff.exe" "$build/tests/deploy/upgrade_probe.exe" "$work/tests/"
# The hand-off test's program, installed where its user may not write.
cp "$build/tests/deploy/upgrade_probe.exe" "$work/installed-probe/merolan.exe"
rm -rf "$work/merolan-next-stage"
chown -R "$user:" "$work"
chmod 555 "$work/installed-probe"

# A database of its own with the test fixture.
db=merolan_t_installer
sql() { MYSQL_PWD=$pw mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root "$@"; }
sql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE $db CHARACTER SET utf8mb4" || fail "no test server"
sql "$db" <"$sqldir/schema.sql" && sql "$db" <"$sqldir/test_fixture.sql" || fail "fixture not loaded"

step "a prefix of its own for $user (uid $(id -u "$user"))"
as_user wineboot --init >/dev/null 2>&1
as_user wineserver -w
# Qt reads no QT_* variable through Wine: the user's environment in the
# registry carries the offscreen platform for the test program.
as_user wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
as_user wineserver -w

drive="$WINEPREFIX/drive_c"
family_name=Veyra智慧生产系统
product=$family_name/Merolan
installed="$drive/Program Files/Tarnvel/$family_name/Merolan"
menus=("$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$family_name/Merolan.lnk"
       "$drive/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$family_name/Merolan.lnk")
family="$drive/users/$user/AppData/Local/Tarnvel/$family_name"
moduledir="$family/Merolan"

# Programs and Features, as reg exports it (UTF-16: reg query prints the
# Chinese name as question marks).
uninstall_keys() {
  rm -f "$work/uninstall.reg"
  as_user wine reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
    "Z:$work/uninstall.reg" /y >/dev/null 2>&1
  iconv -f UTF-16 -t UTF-8 "$work/uninstall.reg" 2>/dev/null | tr -d '\r'
}
entries() { uninstall_keys | grep -cxF "\"DisplayName\"=\"$product\""; }

# The names as the package holds them (msiinfo prints them as UTF-8).
table() { msiinfo export "$work/merolan.msi" "$1" | tr -d '\r'; }
table Property | grep -qP '^ALLUSERS\t1$' || fail "the package does not install for all users"
# table | row | column | expected
while IFS='|' read -r name key col want; do
  got=$(table "$name" | awk -F'\t' -v k="$key" -v c="$col" 'NR == 1 { for (i = 1; i <= NF; i++) n[$i] = i; next }
                                                          $1 == k { print $(n[c]) }')
  [ "$got" = "$want" ] || fail "$name $key $col: '$got', expected '$want'"
done <<NAMES
Property|ProductName|Value|$product
Property|Manufacturer|Value|Tarnvel
Directory|INSTALLDIR|DefaultDir|Merolan
Directory|INSTALLDIR|Directory_Parent|FamilyFolder
Directory|FamilyFolder|DefaultDir|Veyra|$family_name
Directory|FamilyFolder|Directory_Parent|VendorFolder
Directory|VendorFolder|DefaultDir|Tarnvel
Directory|MenuFamilyFolder|DefaultDir|Veyra|$family_name
Directory|MenuFamilyFolder|Directory_Parent|ProgramMenuFolder
Shortcut|MerolanMenu|Name|Merolan
Shortcut|MerolanMenu|Description|Merolan
Shortcut|MerolanMenu|Directory_|MenuFamilyFolder
NAMES
suminfo=$(msiinfo suminfo "$work/merolan.msi")
for want in "Subject: $product" "Author: Tarnvel" "Comments: $family_name" "Template: x64;2052"; do
  grep -qxF "$want" <<<"$suminfo" || fail "summary information lacks '$want'"
done
step "names in the package: $product; Tarnvel\\$family_name\\Merolan; Start menu\\$family_name\\Merolan.lnk"

as_user wine msiexec /i "Z:$work/merolan.msi" /qn >/dev/null 2>&1 || fail "msiexec /i failed"
as_user wineserver -w
[ -f "$installed/merolan.exe" ] || fail "merolan.exe not installed under Program Files"
got=$(cd "$installed" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$got" = "merolan-deploy.cfg merolan-encode.exe merolan-report.exe merolan-sign.exe merolan.exe " ] ||
  fail "installed: $got (the programs, each one file, and the defaults expected)"
menu=
for m in "${menus[@]}"; do [ -f "$m" ] && menu=$m; done
[ -n "$menu" ] || fail "no Start-menu entry $family_name\\Merolan.lnk"
[ "$(entries)" = 1 ] || fail "Programs and Features does not name the package $product"
step "installed in Tarnvel\\$family_name\\Merolan: $got; Start-menu entry $family_name\\Merolan.lnk; Programs and Features: $product"

# The installed folder is the administrator's: this user may not write it.
chmod -R a-w "$installed"
if as_user sh -c 'touch "$1/probe"' sh "$installed" 2>/dev/null; then fail "the installed folder is writable"; fi

# The person's files: the configuration and the family's client library.
TEST_ENV=()
as_user mkdir -p "$family/DBClient"
as_user cp "$work/libmysql64.dll" "$family/DBClient/libmysql64.dll"
enc=$(as_user wine "$installed/merolan-encode.exe" "$pw" 2>/dev/null) || fail "merolan-encode.exe failed"
printf 'APPDB.SERVER=127.0.0.1\r\nAPPDB.PORT=%s\r\nAPPDB.NAME=%s\r\nAPPDB.USER=root\r\nAPPDB.PASSWORD=%s\r\n' \
  "$port" "$db" "$(printf %s "$enc" | tr -d '\r\n')" | as_user sh -c 'cat >"$1"' sh "$family/global.cfg"

# Started offscreen, a program connects and then waits in its login dialog:
# it is still running after the connection, which its log names. The log
# lies beside the program, or in the user's module folder where the program
# folder cannot be written.
reaches_login() { # PROGRAM LOG
  local exe=$1 log=$2 pid ok=0
  as_user rm -f "$log"
  as_user wine "$exe" -platform offscreen >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    if { cat "$log" 2>/dev/null || true; } | iconv -f UTF-8 -t UTF-8 -c | grep -q '已连接应用数据库'; then ok=1; break; fi
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  sleep 1
  kill -0 $pid 2>/dev/null || ok=0
  as_user wineserver -k
  wait $pid 2>/dev/null
  [ "$ok" = 1 ] || { cat "$log" 2>/dev/null; return 1; }
}
reaches_login "$installed/merolan.exe" "$moduledir/merolan.log" ||
  fail "the installed program did not reach its login dialog"
step "lone file: the installed merolan.exe, alone in a folder this user cannot write, connected and waits at the login"

# The desktop shortcut's and autostart's per-user copy: the one file, alone.
as_user cp "$installed/merolan.exe" "$moduledir/merolan.exe"
reaches_login "$moduledir/merolan.exe" "$moduledir/merolan.log" ||
  fail "the per-user copy did not reach its login dialog"
as_user rm -f "$moduledir/merolan.exe"
step "lone file: the per-user copy connected and waits at the login"

# The upgrade that sticks, as this user: the hand-off test's case with the
# program in a folder the user may not write.
out=$work/upgrade.txt
TEST_ENV=(MEROLAN_TEST_DB_HOST=127.0.0.1 MEROLAN_TEST_DB_PORT="$port" MEROLAN_TEST_DB_USER=root
          MEROLAN_TEST_DB_PASSWORD="$pw" MEROLAN_TEST_DB_CLIENT="Z:$work/libmysql64.dll"
          MEROLAN_SQL_DIR="Z:$work/sql" MEROLAN_TEST_READONLY_APP="Z:$work/installed-probe")
as_user wine "$work/tests/tst_upgrade_handoff.exe" -o "Z:$out,txt" upgradeSticksForOrdinaryUser \
  </dev/null >/dev/null 2>&1
TEST_ENV=()
iconv -f UTF-8 -t UTF-8 -c "$out" 2>/dev/null | grep -v '^QDEBUG\|^QWARN' | sed 's/^/  /'
{ grep -q '^PASS   : tst_upgrade_handoff::upgradeSticksForOrdinaryUser(' "$out" &&
  ! grep -q '^FAIL' "$out"; } 2>/dev/null || fail "the upgrade did not stick for the ordinary user"
step "upgrade: went to the per-user copy; the installed program, started again, hands over to it (the checked bytes, acknowledged)"

# The scheduled report: the installed merolan-report.exe writes a day's PDF
# into a folder, with no display and no login.
reports=$work/reports
as_user mkdir -p "$reports"
as_user wine "$installed/merolan-report.exe" --area 车间B --day 2024-03-01 --out "Z:$reports/" >/dev/null 2>&1 ||
  fail "merolan-report.exe failed (exit $?)"
as_user wineserver -w
head -c 5 "$reports/车间B_日报_2024-03-01.pdf" 2>/dev/null | grep -q '%PDF-' || fail "merolan-report.exe wrote no PDF"
step "report: merolan-report.exe wrote the daily report"

# The next build's package replaces this one: one entry in Programs and
# Features, with the new version; the older package is then refused.
chmod -R u+w "$installed"
version_of() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductVersion" {print $2}'; }
[ "$(entries)" = 1 ] || fail "not one Merolan entry before the upgrade"
as_user wine msiexec /i "Z:$work/merolan-next.msi" /qn >/dev/null 2>&1 || fail "msiexec /i of the next package failed"
as_user wineserver -w
[ "$(entries)" = 1 ] || fail "$(entries) Merolan entries after the upgrade"
uninstall_keys | grep -qxF "\"DisplayVersion\"=\"$(version_of "$work/merolan-next.msi")\"" ||
  fail "Programs and Features does not show the next version"
[ -f "$installed/merolan.exe" ] || fail "merolan.exe gone after the upgrade"
if as_user wine msiexec /i "Z:$work/merolan.msi" /qn >/dev/null 2>&1; then
  fail "the older package installed over the newer one"
fi
as_user wineserver -w
[ "$(entries)" = 1 ] || fail "the refused older package left a second entry"
step "package upgrade: $(version_of "$work/merolan.msi") → $(version_of "$work/merolan-next.msi"), one entry; the older package refused"

as_user wine msiexec /x "Z:$work/merolan-next.msi" /qn >/dev/null 2>&1 || fail "msiexec /x failed"
as_user wineserver -w
[ ! -f "$installed/merolan.exe" ] || fail "merolan.exe still there after uninstalling"
[ ! -f "$menu" ] || fail "the Start-menu entry is still there"
[ ! -d "$(dirname "$menu")" ] || fail "the Start-menu folder $family_name is still there"
[ "$(entries)" = 0 ] || fail "the entry in Programs and Features is still there"
[ -f "$family/global.cfg" ] || fail "the user's global.cfg went with the uninstall"
step "uninstalled: program gone, the user's files kept"
sql -e "DROP DATABASE IF EXISTS $db"
echo "installer check passed"
