#!/usr/bin/env bash
# The Windows installer under Wine: installs it silently for all users,
# starts the installed program against the test server up to its login
# dialog, and uninstalls it again; the user's own files stay.
#   check_windows_installer.sh MSI WINEPREFIX CONNECTOR_DLL DB_PORT DB_PASSWORD SQL_DIR
set -uo pipefail
msi=$(realpath "${1:?msi}"); export WINEPREFIX=${2:?wine prefix}; dll=${3:?connector dll}
port=${4:?port}; pw=${5?password}; sqldir=${6:?sql dir}
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
fail() { echo "FAIL: $*"; exit 1; }

drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/Merolan"
# The package installs for all users (ALLUSERS=1). Wine's installer puts the
# Start-menu entry into the installing user's menu even so; Windows puts it
# into the common one.
menus=("$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Merolan.lnk"
       "$drive/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Merolan.lnk")
family="$drive/users/$(id -un)/AppData/Local/Tarnvel/Veyra智慧生产系统"

# A database of its own with the test fixture.
db=merolan_t_installer
sql() { MYSQL_PWD=$pw mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root "$@"; }
sql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE $db CHARACTER SET utf8mb4" || fail "no test server"
sql "$db" <"$sqldir/schema.sql" && sql "$db" <"$sqldir/test_fixture.sql" || fail "fixture not loaded"

msiinfo export "$msi" Property | grep -qP '^ALLUSERS\t1\r?$' || fail "the package does not install for all users"
wine msiexec /i "Z:$msi" /qn >/dev/null 2>&1 || fail "msiexec /i failed"
wineserver -w
[ -f "$installed/merolan.exe" ] || fail "merolan.exe not installed under Program Files"
for f in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll libstdc++-6.dll merolan-deploy.cfg merolan-report.exe \
         translations/qtbase_zh_CN.qm; do
  [ -f "$installed/$f" ] || fail "$f not installed"
done
menu=
for m in "${menus[@]}"; do [ -f "$m" ] && menu=$m; done
[ -n "$menu" ] || fail "no Start-menu entry"
echo "installed: $(cd "$installed" && find . -type f | wc -l) files, Start-menu entry present"

# The person's files: the configuration and the family's client library.
mkdir -p "$family/DBClient"
cp "$dll" "$family/DBClient/libmysql64.dll"
enc=$(mktemp)
wine "$installed/merolan-encode.exe" "$pw" >"$enc" 2>/dev/null || fail "merolan-encode.exe failed"
printf 'APPDB.SERVER=127.0.0.1\r\nAPPDB.PORT=%s\r\nAPPDB.NAME=%s\r\nAPPDB.USER=root\r\nAPPDB.PASSWORD=%s\r\n' \
  "$port" "$db" "$(tr -d '\r\n' <"$enc")" >"$family/global.cfg"
rm -f "$enc"

# Started offscreen, the program connects and then waits in its login
# dialog: it is still running after the connection, which its log names.
# The log lies beside the program, or in the user's module folder where the
# program folder cannot be written.
logs=("$installed/merolan.log" "$family/Merolan/merolan.log")
rm -f "${logs[@]}"
connected() { { cat "${logs[@]}" 2>/dev/null || true; } | iconv -f UTF-8 -t UTF-8 -c | grep -q '已连接应用数据库'; }
wine "$installed/merolan.exe" -platform offscreen >/dev/null 2>&1 &
pid=$!
ok=0
for _ in $(seq 1 300); do
  if connected; then ok=1; break; fi
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
sleep 1
kill -0 $pid 2>/dev/null || ok=0
wineserver -k
wait $pid 2>/dev/null
[ "$ok" = 1 ] || { cat "${logs[@]}" 2>/dev/null; fail "the installed program did not reach its login dialog"; }
echo "started: connected to the test server and waiting at the login"

# The scheduled report: the installed merolan-report.exe writes a day's PDF
# into a folder, with no display and no login.
reports=$(mktemp -d)
wine "$installed/merolan-report.exe" --area 车间B --day 2024-03-01 --out "Z:$reports/" >/dev/null 2>&1 ||
  fail "merolan-report.exe failed (exit $?)"
wineserver -w
head -c 5 "$reports/车间B_日报_2024-03-01.pdf" 2>/dev/null | grep -q '%PDF-' || fail "merolan-report.exe wrote no PDF"
rm -rf "$reports"
echo "report: merolan-report.exe wrote the daily report"

wine msiexec /x "Z:$msi" /qn >/dev/null 2>&1 || fail "msiexec /x failed"
wineserver -w
[ ! -f "$installed/merolan.exe" ] || fail "merolan.exe still there after uninstalling"
[ ! -f "$menu" ] || fail "the Start-menu entry is still there"
[ -f "$family/global.cfg" ] || fail "the user's global.cfg went with the uninstall"
echo "uninstalled: program gone, the user's files kept"
sql -e "DROP DATABASE IF EXISTS $db"
echo "installer check passed"
