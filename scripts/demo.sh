#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB on 127.0.0.1
# with the demo plant, and launches Merolan against it.
#   demo.sh [--reload] [--cluster] [merolan options...]
#     --reload   load the demo plant afresh (otherwise an earlier load is reused)
#     --cluster  run the demo plant on a three-node Galera cluster (build/demo-cluster,
#                SQL ports DEMO_CLUSTER_PORT, +10, +20; default 23600) instead of one server
# The server's data stays in build/demo-db between runs; the program's
# per-user files (global.cfg, …) live in build/demo-home, never in your own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/db_setup.sh"
build=${BUILD_DIR:-$root/build}
port=${DEMO_DB_PORT:-23306}
rootpw=merolan-demo-root   # demo-only credentials
apppw=merolan-demo
reload=0
onCluster=0
while [ $# -gt 0 ]; do
  case "$1" in
  --reload) reload=1; shift ;;
  --cluster) onCluster=1; shift ;;
  *) break ;;
  esac
done

"$root/scripts/install_deps.sh" --demo

# The demo's own release key pair (build/ is never committed): the program
# trusts its public key, and the demo build is signed with it, so it can be
# uploaded with --admin and installed by older demo clients. It is made
# before the first configure, so the program is built once, with the key.
# The files are those of merolan-sign --keygen: the 64-byte Ed25519 secret
# key (seed, then public key) and the public key, in hexadecimal.
keys="$build/demo-keys"
if [ ! -f "$keys/release.key" ]; then
  mkdir -p "$keys"
  (
    umask 077
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    openssl genpkey -algorithm ed25519 -outform DER -out "$tmp/key.der"
    openssl pkey -inform DER -in "$tmp/key.der" -pubout -outform DER -out "$tmp/pub.der"
    hex() { tail -c 32 "$1" | od -An -tx1 -v | tr -d ' \n'; }
    printf '%s%s\n' "$(hex "$tmp/key.der")" "$(hex "$tmp/pub.der")" > "$keys/release.key"
    printf '%s\n' "$(hex "$tmp/pub.der")" > "$keys/release.pub"
  )
  chmod 644 "$keys/release.pub"
fi
pub=$(tr -d '[:space:]' < "$keys/release.pub")
# Only what the demo starts: the program and its two tools, not the tests.
BUILD_TARGETS="merolan merolan-sign merolan-encode" CMAKE_ARGS="${CMAKE_ARGS:-} -DMEROLAN_RELEASE_PUBKEY=$pub" \
  "$root/scripts/build.sh"
"$build/src/merolan-sign" --key "$keys/release.key" "$build/src/merolan"

if [ "$onCluster" = 1 ]; then
  cport=${DEMO_CLUSTER_PORT:-23600}
  dbdir="$build/demo-cluster"
  GALERA_ROOT_PASSWORD=$rootpw GALERA_APP_PASSWORD=$apppw "$root/scripts/lib/galera_local.sh" start "$dbdir" "$cport" 3
  sqlc() { GALERA_ROOT_PASSWORD=$rootpw "$root/scripts/lib/galera_local.sh" client "$dbdir" 0 "$@"; }
  port=$cport
  servers="127.0.0.1:$cport,127.0.0.1:$((cport + 10)),127.0.0.1:$((cport + 20))"
  echo "Demo cluster: $servers (stop it with scripts/lib/galera_local.sh stop $dbdir)"
else
  dbdir="$build/demo-db"
  "$root/scripts/lib/mariadb_local.sh" start "$dbdir" "$port" "$rootpw"
  sqlc() { "$root/scripts/lib/mariadb_local.sh" client "$dbdir" "$port" "$rootpw" "$@"; }
  servers=127.0.0.1
fi

demo_plant_prepare "$root" "$reload" "$port" "$rootpw" "$apppw"

# An isolated per-user folder, so a real configuration is never touched.
export XDG_DATA_HOME="$build/demo-home"
famdir="$XDG_DATA_HOME/Tarnvel/Veyra智慧生产系统"
mkdir -p "$famdir"
umask 077
cfg="$famdir/global.cfg"
{
  printf 'APPDB.SERVER=%s\r\n' "$servers"
  printf 'APPDB.PORT=%s\r\n' "$port"
  printf 'APPDB.NAME=zelm_work\r\n'
  printf 'APPDB.USER=merolan\r\n'
  printf 'APPDB.PASSWORD=%s\r\n' "$("$build/src/merolan-encode" "$apppw")"
  # keep what the program itself remembered in earlier demo runs
  [ -f "$cfg" ] && grep -a -E '^(INPUT_DEV\.CARD_READER|LOGIN\.LAST_LOGIN_ID)=' "$cfg" | tr -d '\r' | sed 's/$/\r/' || true
} > "$cfg.new"
mv "$cfg.new" "$cfg"

echo "Demo logins: see sql/DEMO_USERS.md"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Merolan on a virtual screen (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1600x900x24" "$build/src/merolan" "$@"
fi
exec "$build/src/merolan" "$@"
