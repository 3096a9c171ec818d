#!/usr/bin/env bash
# A private MariaDB server on 127.0.0.1 with its own data directory.
#   mariadb_local.sh start DIR PORT ROOT_PASSWORD   start (initialising DIR on first use), reuse when running
#   mariadb_local.sh stop DIR                       stop the server started in DIR, by its pid
#   mariadb_local.sh client DIR PORT ROOT_PASSWORD [mariadb args...]
# MARIADB_STATEMENT_LOG=FILE at start: every statement the clients send is
# logged there (the server's general query log).
set -euo pipefail
. "$(dirname "$0")/db_setup.sh"

cmd=${1:?command}; dir=${2:?data directory}
# The server resolves relative paths against its data directory, not ours.
dir=$(realpath -m -- "$dir")
pidfile="$dir/mariadbd.pid"

server_bin() {
  for b in /usr/sbin/mariadbd /usr/sbin/mysqld; do [ -x "$b" ] && { echo "$b"; return; }; done
  command -v mariadbd || command -v mysqld
}

running() { [ -s "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

client() {
  local port=$1 pw=$2; shift 2
  MYSQL_PWD="$pw" mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root "$@"
}

case "$cmd" in
start)
  port=${3:?port}; pw=${4:?root password}
  mkdir -p "$dir"
  if running; then
    client "$port" "$pw" -e 'select 1' >/dev/null && exit 0
    echo "mariadb_local: a server runs from $dir but does not answer on port $port" >&2; exit 1
  fi
  fresh=0
  if [ ! -d "$dir/data/mysql" ]; then
    rm -rf "$dir/data"
    # No host name lookups (the server runs with --skip-name-resolve too):
    # containers and fresh machines often have no hosts entry for themselves.
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve --force >"$dir/install.log" 2>&1 \
      || { cat "$dir/install.log" >&2; exit 1; }
    fresh=1
  fi
  logargs=()
  if [ -n "${MARIADB_STATEMENT_LOG:-}" ]; then
    logargs=(--general-log=1 --general-log-file="$(realpath -m -- "$MARIADB_STATEMENT_LOG")")
    : >"$MARIADB_STATEMENT_LOG" # one run's statements
  fi
  "$(server_bin)" --no-defaults --user="$(id -un)" --datadir="$dir/data" --port="$port" \
    --bind-address=127.0.0.1 --socket="$dir/mariadbd.sock" --pid-file="$pidfile" \
    --log-error="$dir/error.log" --skip-name-resolve --innodb-buffer-pool-size=256M \
    --innodb-log-file-size=256M --innodb-flush-log-at-trx-commit=2 --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_general_ci --max-allowed-packet=256M "${logargs[@]}" </dev/null >/dev/null 2>&1 &
  srvpid=$!
  for _ in $(seq 1 600); do
    if [ "$fresh" = 1 ]; then
      mariadb --no-defaults -S "$dir/mariadbd.sock" -u root -e 'select 1' >/dev/null 2>&1 && break
    else
      client "$port" "$pw" -e 'select 1' >/dev/null 2>&1 && break
    fi
    kill -0 "$srvpid" 2>/dev/null || { echo "mariadb_local: server exited; see $dir/error.log" >&2; tail -20 "$dir/error.log" >&2 || true; exit 1; }
    sleep 0.1
  done
  if [ "$fresh" = 1 ]; then
    db_secure_root "$dir/mariadbd.sock" "$pw"
  fi
  client "$port" "$pw" -e 'select 1' >/dev/null || { echo "mariadb_local: server did not start; see $dir/error.log" >&2; tail -20 "$dir/error.log" >&2 || true; exit 1; }
  ;;
stop)
  if running; then
    pid=$(cat "$pidfile")
    kill "$pid"
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  fi
  ;;
client)
  port=${3:?port}; pw=${4:?root password}; shift 4
  client "$port" "$pw" "$@"
  ;;
*) echo "usage: $0 start|stop|client DIR ..." >&2; exit 2 ;;
esac
