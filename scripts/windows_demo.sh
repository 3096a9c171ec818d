#!/usr/bin/env bash
# The demo with the Windows program: merolan.exe of build-win64/ under Wine,
# with its windows platform plugin, against the demo plant of scripts/demo.sh
# (started here if it is not running). Without a display it runs on a
# virtual screen (Xvfb) whose number DEMO_DISPLAY gives (default :95).
#   windows_demo.sh [merolan options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/db_setup.sh"
build=${BUILD_DIR:-$root/build-win64}
demo=$root/build
port=${DEMO_DB_PORT:-23306}
rootpw=merolan-demo-root
apppw=merolan-demo
[ -f "$build/src/merolan.exe" ] || { echo "no Windows build: run scripts/windows.sh first" >&2; exit 1; }
prefix=$(grep -m1 '^MEROLAN_WIN_TOOLCHAIN:' "$build/CMakeCache.txt" | cut -d= -f2)

"$root/scripts/lib/mariadb_local.sh" start "$demo/demo-db" "$port" "$rootpw"
sqlc() { "$root/scripts/lib/mariadb_local.sh" client "$demo/demo-db" "$port" "$rootpw" "$@"; }
demo_plant_prepare "$root" 0 "$port" "$rootpw" "$apppw"

export WINEPREFIX=$build/wine-demo WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# merolan.exe is one file: nothing goes on Wine's DLL path.
unset WINEPATH
[ -d "$WINEPREFIX/drive_c" ] || wineboot --init >/dev/null 2>&1
# Wine brings no Chinese font: Debian's WenQuanYi faces go into its Fonts folder.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for f in /usr/share/fonts/truetype/wqy/wqy-microhei.ttc /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc; do
  [ -f "$f" ] && cp -n "$f" "$fonts/"
done
# The faces the forms name, and Windows' own UI faces, drawn with them.
for face in "微软雅黑" "微软雅黑 Light" "Microsoft YaHei" "SimSun" "宋体" "楷体" "KaiTi" "MS Shell Dlg" "MS Shell Dlg 2"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "$face" /t REG_SZ \
    /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
done

family="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Tarnvel/Veyra智慧生产系统"
mkdir -p "$family/DBClient"
cp "$prefix/mariadb/bin/libmariadb.dll" "$family/DBClient/libmysql64.dll"
enc=$(wine "$build/src/merolan-encode.exe" "$apppw" 2>/dev/null | tr -d '\r\n')
printf 'APPDB.SERVER=127.0.0.1\r\nAPPDB.PORT=%s\r\nAPPDB.NAME=zelm_work\r\nAPPDB.USER=merolan\r\nAPPDB.PASSWORD=%s\r\n' \
  "$port" "$enc" >"$family/global.cfg"

echo "Demo logins: see sql/DEMO_USERS.md"
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=${DEMO_DISPLAY:-:95}
  Xvfb "$DISPLAY" -screen 0 1600x900x24 >/dev/null 2>&1 &
  trap 'kill $! 2>/dev/null' EXIT
  sleep 1
  echo "No display found: running on the virtual screen $DISPLAY."
fi
wine "$build/src/merolan.exe" "$@"
