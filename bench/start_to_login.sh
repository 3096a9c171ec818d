#!/usr/bin/env bash
# start_to_login_ms: from starting the program to its login dialog on screen,
# the median of several real starts on a virtual screen (Xvfb) against a
# database server.
#   start_to_login.sh PROGRAM HOST PORT DBNAME USER PASSWORD [RUNS]
# The program gets a private per-user folder with a global.cfg for the
# server; the dialog counts as shown when the X server lists a mapped
# window titled "登录" (with the application name after it).
set -euo pipefail
prog=${1:?program}; host=${2:?host}; port=${3:?port}; db=${4:?database}; user=${5:?user}; pass=${6?password}
runs=${7:-9}
encode="$(dirname "$prog")/merolan-encode"

work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own.
for n in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 1 100); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

export XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/config" DISPLAY=$display
unset QT_QPA_PLATFORM
fam="$XDG_DATA_HOME/Tarnvel/Veyra智慧生产系统"
mkdir -p "$fam"
printf 'APPDB.SERVER=%s\r\nAPPDB.PORT=%s\r\nAPPDB.NAME=%s\r\nAPPDB.USER=%s\r\nAPPDB.PASSWORD=%s\r\n' \
  "$host" "$port" "$db" "$user" "$("$encode" "$pass")" >"$fam/global.cfg"

shown() { xwininfo -root -tree 2>/dev/null | grep -q '"登录[ "]'; }
times=()
for i in $(seq 0 "$runs"); do
  t0=$(date +%s%N)
  "$prog" >"$work/run.log" 2>&1 &
  pid=$!
  ok=0
  for _ in $(seq 1 2000); do
    if shown; then ok=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.002
  done
  t1=$(date +%s%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$ok" = 1 ] || { echo "start_to_login: no login dialog appeared" >&2; tail -n 5 "$work/run.log" >&2; exit 1; }
  # The first start warms the file cache and is not counted.
  [ "$i" = 0 ] || times+=($(((t1 - t0) / 1000000)))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}')
echo "start_to_login_ms $median ms"
