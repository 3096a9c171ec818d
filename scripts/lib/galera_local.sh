#!/usr/bin/env bash
# A private MariaDB Galera cluster on 127.0.0.1, one data folder per node.
#   galera_local.sh start DIR BASEPORT [NODES]   start the nodes that are not running (default 3 nodes):
#                                                the first bootstraps when none runs, the others join
#                                                with an rsync state transfer; waits until all are synced
#   galera_local.sh stop DIR                     stop every node, by its pid (the first node last)
#   galera_local.sh kill DIR N                   kill node N (0-based) with SIGKILL, by its pid
#   galera_local.sh client DIR N [mariadb args...]   the mariadb client on node N, as root
#   galera_local.sh ports DIR                    the SQL ports of the nodes, one a line
# Node N listens for SQL on BASEPORT+10*N and uses the next three ports for
# the group channel, incremental and full state transfer: keep BASEPORT+10*NODES
# below 32768. Root's password is GALERA_ROOT_PASSWORD (default merolan-test);
# the application account GALERA_APP_USER@127.0.0.1 (default merolan, password
# GALERA_APP_PASSWORD, default merolan-cluster) gets the module's rights on
# GALERA_APP_DB (default zelm_work).
set -euo pipefail
. "$(dirname "$0")/db_setup.sh"

cmd=${1:?command}; dir=${2:?cluster folder}
dir=$(realpath -m -- "$dir")
rootpw=${GALERA_ROOT_PASSWORD:-merolan-test}
appuser=${GALERA_APP_USER:-merolan}
apppw=${GALERA_APP_PASSWORD:-merolan-cluster}
appdb=${GALERA_APP_DB:-zelm_work}

server_bin() {
  for b in /usr/sbin/mariadbd /usr/sbin/mysqld; do [ -x "$b" ] && { echo "$b"; return; }; done
  command -v mariadbd || command -v mysqld
}
provider() {
  for p in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so /usr/lib/x86_64-linux-gnu/galera/libgalera_smm.so; do
    [ -f "$p" ] && { echo "$p"; return; }
  done
  echo "galera_local: the Galera provider is not installed (apt-get install galera-4)" >&2; exit 1
}

nodes() { cat "$dir/nodes" 2>/dev/null || echo 0; }
baseport() { cat "$dir/baseport"; }
sqlport() { echo $(( $(baseport) + 10 * $1 )); }
pidfile() { echo "$dir/node$1/mariadbd.pid"; }
running() { local f; f=$(pidfile "$1"); [ -s "$f" ] && kill -0 "$(cat "$f")" 2>/dev/null; }
client() {
  local n=$1; shift
  MYSQL_PWD="$rootpw" mariadb --no-defaults --protocol=TCP -h 127.0.0.1 -P "$(sqlport "$n")" -u root "$@"
}
status_of() { { client "$1" -N -e "show status like '$2'" 2>/dev/null || true; } | awk '{print $2}'; }

write_cnf() {
  local n=$1 count=$2 base=$3 addr="" i
  for i in $(seq 0 $((count - 1))); do
    addr="${addr:+$addr,}127.0.0.1:$((base + 10 * i + 1))"
  done
  local p=$((base + 10 * n)) nd="$dir/node$n"
  mkdir -p "$nd/data"
  cat >"$nd/my.cnf" <<CNF
[mysqld]
datadir=$nd/data
port=$p
bind-address=127.0.0.1
socket=$nd/mariadbd.sock
pid-file=$nd/mariadbd.pid
log-error=$nd/error.log
user=root
skip-name-resolve
character-set-server=utf8mb4
collation-server=utf8mb4_general_ci
max-allowed-packet=256M
innodb-buffer-pool-size=128M
innodb-log-file-size=48M
innodb-flush-log-at-trx-commit=2
binlog-format=ROW
default-storage-engine=InnoDB
innodb-autoinc-lock-mode=2
wsrep-on=ON
wsrep-provider=$(provider)
wsrep-cluster-name=merolan_local
wsrep-cluster-address=gcomm://$addr
wsrep-node-name=node$n
wsrep-node-address=127.0.0.1
wsrep-node-incoming-address=127.0.0.1:$p
wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$((p + 1));ist.recv_addr=127.0.0.1:$((p + 2));gcache.size=64M"
wsrep-sst-method=rsync
wsrep-sst-receive-address=127.0.0.1:$((p + 3))
CNF
}

start_node() {
  local n=$1 bootstrap=$2 fresh=${3:-0} nd="$dir/node$n"
  local extra=()
  if [ "$bootstrap" = 1 ]; then
    extra=(--wsrep-new-cluster)
    # Whichever node stopped last, this one leads now: a private cluster.
    [ -f "$nd/data/grastate.dat" ] && sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 1/' "$nd/data/grastate.dat"
  else
    # A node that was killed would first try to restore its old view.
    rm -f "$nd/data/gvwstate.dat"
    # Debian's rsync state transfer receives as nobody when the server runs
    # as root: the joiner's folder must be writable for it.
    if [ "$(id -u)" = 0 ]; then chown -R nobody:nogroup "$nd/data"; fi
  fi
  "$(server_bin)" --defaults-file="$nd/my.cnf" "${extra[@]}" </dev/null >/dev/null 2>&1 &
  local pid=$!
  local state
  for _ in $(seq 1 1200); do
    if [ "$fresh" = 1 ]; then # root has no password yet: through the socket
      state=$({ mariadb --no-defaults -S "$nd/mariadbd.sock" -u root -N -e "show status like 'wsrep_local_state_comment'" 2>/dev/null || true; } | awk '{print $2}')
    else
      state=$(status_of "$n" wsrep_local_state_comment)
    fi
    [ "$state" = Synced ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "galera_local: node $n exited; see $nd/error.log" >&2; tail -30 "$nd/error.log" >&2 || true; exit 1; }
    sleep 0.1
  done
  echo "galera_local: node $n did not sync in 120 s; see $nd/error.log" >&2; tail -30 "$nd/error.log" >&2 || true; exit 1
}

case "$cmd" in
start)
  base=${3:?base port}; count=${4:-3}
  [ "$count" -ge 1 ] || { echo "galera_local: at least one node" >&2; exit 2; }
  [ $((base + 10 * count)) -lt 32768 ] || { echo "galera_local: ports must stay below 32768" >&2; exit 2; }
  mkdir -p "$dir"
  echo "$count" >"$dir/nodes"; echo "$base" >"$dir/baseport"
  for n in $(seq 0 $((count - 1))); do write_cnf "$n" "$count" "$base"; done
  fresh=0
  if [ ! -d "$dir/node0/data/mysql" ]; then
    rm -rf "$dir/node0/data"; mkdir -p "$dir/node0/data"
    mariadb-install-db --no-defaults --user=root --datadir="$dir/node0/data" \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve --force \
      >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; exit 1; }
    fresh=1
  fi
  any=0
  for n in $(seq 0 $((count - 1))); do running "$n" && any=1; done
  for n in $(seq 0 $((count - 1))); do
    running "$n" && continue
    if [ "$any" = 0 ]; then start_node "$n" 1 "$fresh"; any=1; else start_node "$n" 0; fi
    if [ "$fresh" = 1 ] && [ "$n" = 0 ]; then
      db_secure_root "$dir/node0/mariadbd.sock" "$rootpw"
      fresh=0
    fi
  done
  client 0 <<SQL
CREATE USER IF NOT EXISTS '$appuser'@'127.0.0.1' IDENTIFIED BY '$apppw';
ALTER USER '$appuser'@'127.0.0.1' IDENTIFIED BY '$apppw';
GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE, SHOW VIEW ON \`$appdb\`.* TO '$appuser'@'127.0.0.1';
SQL
  for _ in $(seq 1 300); do
    [ "$(status_of 0 wsrep_cluster_size)" = "$count" ] && exit 0
    sleep 0.1
  done
  echo "galera_local: the cluster did not reach $count nodes" >&2; exit 1
  ;;
stop)
  count=$(nodes)
  for n in $(seq $((count - 1)) -1 0); do
    running "$n" || continue
    pid=$(cat "$(pidfile "$n")")
    kill "$pid"
    for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
  done
  ;;
kill)
  n=${3:?node}
  if running "$n"; then
    pid=$(cat "$(pidfile "$n")")
    kill -9 "$pid"
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  ;;
client)
  n=${3:?node}; shift 3
  client "$n" "$@"
  ;;
ports)
  for n in $(seq 0 $(($(nodes) - 1))); do sqlport "$n"; done
  ;;
*) echo "usage: $0 start|stop|kill|client|ports DIR ..." >&2; exit 2 ;;
esac
