#!/usr/bin/env bash
# Builds and runs the benchmarks; the loading figures use a private MariaDB
# (127.0.0.1:$BENCH_DB_PORT, default 23506, data in build/benchdb) that is stopped again afterwards.
# BENCH_ONLY=records runs just the records figures, BENCH_ONLY=alarms just the
# alarm states against the status refresh, BENCH_ONLY=cluster just the
# cluster figures, BENCH_ONLY=start just the start to the login dialog,
# BENCH_ONLY=journal just the operation log journal's first page, with
# the programs already built. The cluster figures start a
# three-node Galera cluster (build/benchcluster, ports $BENCH_CLUSTER_PORT +0/+10/+20,
# default 23700) and stop it again.
# BENCH_BEFORE=<dir> also runs the programs of an earlier build kept in <dir>
# (bench_humidity, bench_status_map, bench_records, bench_cluster, merolan),
# each right before this build's on the same databases, its figures named
# with the suffix _before: a change's before and after in one run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
port=${BENCH_DB_PORT:-23506}
pw=merolan-bench
only=${BENCH_ONLY:-}
before=${BENCH_BEFORE:-}
# both <program> [args]: the earlier build's figures first, then this build's.
both() {
  local prog=$1
  shift
  if [ -n "$before" ]; then
    "$before/$prog" "$@" | sed -u 's/^\([^ ]*\) /\1_before /'
  fi
  "$build/bench/$prog" "$@"
}
if [ -z "$only" ]; then
  "$root/scripts/install_deps.sh"
  "$root/scripts/build.sh"
fi
"$root/scripts/lib/mariadb_local.sh" start "$build/benchdb" "$port" "$pw"
trap '"$root/scripts/lib/mariadb_local.sh" stop "$build/benchdb"' EXIT
if [ -z "$only" ] || [ "$only" = start ]; then
  # From starting the program to its login dialog on a virtual screen, the
  # demo plant's data in a database of its own.
  MYSQL_PWD=$pw "$root/scripts/lib/db_load.sh" --create --data demo --days 1 merolan_bench_start \
    --protocol=TCP -h 127.0.0.1 -P "$port" -u root >/dev/null
  if [ -n "$before" ]; then
    "$root/bench/start_to_login.sh" "$before/merolan" 127.0.0.1 "$port" merolan_bench_start root "$pw" |
      sed -u 's/^\([^ ]*\) /\1_before /'
  fi
  "$root/bench/start_to_login.sh" "$build/src/merolan" 127.0.0.1 "$port" merolan_bench_start root "$pw"
  [ "$only" = start ] && exit 0
fi
if [ -z "$only" ] || [ "$only" = cluster ]; then
  MYSQL_PWD=$pw "$root/scripts/lib/db_load.sh" --create --data none merolan_bench --protocol=TCP -h 127.0.0.1 -P "$port" -u root >/dev/null
  [ -n "$only" ] || both bench_humidity
  MEROLAN_BENCH_DB_HOST=127.0.0.1 MEROLAN_BENCH_DB_PORT=$port MEROLAN_BENCH_DB_USER=root \
  MEROLAN_BENCH_DB_PASSWORD=$pw MEROLAN_BENCH_DB_NAME=merolan_bench QT_QPA_PLATFORM=offscreen \
    both bench_status_map | { [ -n "$only" ] && cat >/dev/null || cat; }
  # The same database on a cluster, refreshed side by side with the one server.
  cport=${BENCH_CLUSTER_PORT:-23700}
  cdir="$build/benchcluster"
  GALERA_ROOT_PASSWORD=$pw "$root/scripts/lib/galera_local.sh" start "$cdir" "$cport" 3 >&2
  trap '"$root/scripts/lib/mariadb_local.sh" stop "$build/benchdb"; "$root/scripts/lib/galera_local.sh" stop "$cdir"' EXIT
  MYSQL_PWD=$pw mariadb-dump --no-defaults --protocol=TCP -h 127.0.0.1 -P "$port" -u root --routines \
    --databases merolan_bench | GALERA_ROOT_PASSWORD=$pw "$root/scripts/lib/galera_local.sh" client "$cdir" 0
  MEROLAN_BENCH_DB_HOST=127.0.0.1 MEROLAN_BENCH_DB_PORT=$port MEROLAN_BENCH_DB_USER=root \
  MEROLAN_BENCH_DB_PASSWORD=$pw MEROLAN_BENCH_DB_NAME=merolan_bench QT_QPA_PLATFORM=offscreen \
  MEROLAN_BENCH_CLUSTER_SERVERS="127.0.0.1:$cport,127.0.0.1:$((cport + 10)),127.0.0.1:$((cport + 20))" \
    both bench_cluster
  [ "$only" = cluster ] && exit 0
fi
rsql() { "$root/scripts/lib/mariadb_local.sh" client "$build/benchdb" "$port" "$pw" "$@"; }
if [ -z "$only" ] || [ "$only" = alarms ]; then
  # The alarm states against the status refresh, side by side, in a database
  # of their own: 500 machines with a day of readings (refilled each run) and
  # 10,000,000 op_log rows with no index but the key (filled once, kept).
  adb=merolan_bench_alarms
  rsql -e "CREATE DATABASE IF NOT EXISTS $adb CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"
  have_log=$(rsql -N "$adb" -e "SELECT COUNT(*) FROM op_log WHERE log_id = 10000000" 2>/dev/null || echo 0)
  if [ "$have_log" != 1 ]; then
    echo "Filling op_log with 10,000,000 rows (once; a few minutes)…" >&2
    MYSQL_PWD=$pw "$root/scripts/lib/db_load.sh" --data none "$adb" --protocol=TCP -h 127.0.0.1 -P "$port" -u root >/dev/null
    rsql "$adb" < "$root/sql/bench_alarms_log.sql"
  else
    echo "Reusing the alarm benchmark's op_log in $build/benchdb" >&2
  fi
  rsql "$adb" < "$root/sql/bench_alarms.sql"
  MEROLAN_BENCH_DB_HOST=127.0.0.1 MEROLAN_BENCH_DB_PORT=$port MEROLAN_BENCH_DB_USER=root \
  MEROLAN_BENCH_DB_PASSWORD=$pw MEROLAN_BENCH_DB_NAME=$adb QT_QPA_PLATFORM=offscreen \
    both bench_alarm_states
  [ "$only" = alarms ] && exit 0
fi
if [ -z "$only" ] || [ "$only" = journal ]; then
  # 操作记录 over 10,000,000 op_log rows without an index but log_id, filled
  # once and reused while its newest row is less than a day old.
  jdb=merolan_bench_journal
  jsql() { "$root/scripts/lib/mariadb_local.sh" client "$build/benchdb" "$port" "$pw" "$@"; }
  jsql -e "CREATE DATABASE IF NOT EXISTS $jdb CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"
  fresh=$(jsql -N "$jdb" -e "SELECT COUNT(*) = 10000000 AND MAX(op_time) >= NOW() - INTERVAL 1 DAY FROM op_log" \
    2>/dev/null || echo 0)
  if [ "$fresh" != 1 ]; then
    echo "Filling the journal benchmark's op_log (a minute or two)…" >&2
    jsql "$jdb" < "$root/sql/bench_journal.sql"
  else
    echo "Reusing the journal benchmark's op_log in $build/benchdb" >&2
  fi
  MEROLAN_BENCH_DB_HOST=127.0.0.1 MEROLAN_BENCH_DB_PORT=$port MEROLAN_BENCH_DB_USER=root \
  MEROLAN_BENCH_DB_PASSWORD=$pw MEROLAN_BENCH_DB_NAME=$jdb QT_QPA_PLATFORM=offscreen \
    both bench_journal
  [ "$only" = journal ] && exit 0
fi
# The records figures, in a database of their own (the status map benchmark
# empties machine_running_rec): a year of readings of five machines, filled
# once and reused while it still covers the benchmark's last 366 days, and a
# day of 500 machines, refilled on every run.
rdb=merolan_bench_records
rsql -e "CREATE DATABASE IF NOT EXISTS $rdb CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"
year_rows=$(rsql -N "$rdb" -e "SELECT COUNT(*) FROM machine_running_rec WHERE machine_num LIKE 'BY-%'
  AND (SELECT MAX(rec_time) FROM machine_running_rec WHERE machine_num = 'BY-1') >= NOW() - INTERVAL 20 HOUR" \
  2>/dev/null || echo 0)
if [ "$year_rows" != 2628000 ]; then
  echo "Filling the records benchmark year (a few minutes)…" >&2
  MYSQL_PWD=$pw "$root/scripts/lib/db_load.sh" --data none "$rdb" --protocol=TCP -h 127.0.0.1 -P "$port" -u root >/dev/null
  rsql "$rdb" < "$root/sql/bench_records.sql"
else
  echo "Reusing the records benchmark year in $build/benchdb" >&2
fi
rsql "$rdb" < "$root/sql/bench_records_day.sql"
# The month overview's month: 30 machines, every minute of this month.
month_rows=$(rsql -N "$rdb" -e "SELECT COUNT(*) = 30 * TIMESTAMPDIFF(MINUTE, TIMESTAMP(DATE_FORMAT(NOW(), '%Y-%m-01')),
  TIMESTAMP(DATE_FORMAT(NOW(), '%Y-%m-01')) + INTERVAL 1 MONTH) FROM machine_running_rec
  WHERE machine_num LIKE 'BM-%' AND rec_time >= TIMESTAMP(DATE_FORMAT(NOW(), '%Y-%m-01'))" 2>/dev/null || echo 0)
if [ "$month_rows" != 1 ]; then
  echo "Filling the month overview's month (a minute or so)…" >&2
  rsql "$rdb" < "$root/sql/bench_month.sql"
fi
MEROLAN_BENCH_DB_HOST=127.0.0.1 MEROLAN_BENCH_DB_PORT=$port MEROLAN_BENCH_DB_USER=root \
MEROLAN_BENCH_DB_PASSWORD=$pw MEROLAN_BENCH_DB_NAME=$rdb QT_QPA_PLATFORM=offscreen \
  both bench_records
