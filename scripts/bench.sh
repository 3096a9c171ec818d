#!/usr/bin/env bash
# Builds and runs the benchmarks; the loading figures use a private MariaDB
# (127.0.0.1:$BENCH_DB_PORT, default 33506, data in build/benchdb) that is stopped again afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
port=${BENCH_DB_PORT:-33506}
pw=merolan-bench
"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"
"$root/scripts/mariadb_local.sh" start "$build/benchdb" "$port" "$pw"
trap '"$root/scripts/mariadb_local.sh" stop "$build/benchdb"' EXIT
MYSQL_PWD=$pw "$root/scripts/db_load.sh" --create --data none merolan_bench --protocol=TCP -h 127.0.0.1 -P "$port" -u root >/dev/null
"$build/bench/bench_humidity"
MEROLAN_BENCH_DB_HOST=127.0.0.1 MEROLAN_BENCH_DB_PORT=$port MEROLAN_BENCH_DB_USER=root \
MEROLAN_BENCH_DB_PASSWORD=$pw MEROLAN_BENCH_DB_NAME=merolan_bench QT_QPA_PLATFORM=offscreen \
  "$build/bench/bench_status_map"
# The records figures: a year of readings of five machines and a day of 500.
echo "Filling the records benchmark data (a minute or two)…" >&2
"$root/scripts/mariadb_local.sh" client "$build/benchdb" "$port" "$pw" merolan_bench < "$root/sql/bench_records.sql"
MEROLAN_BENCH_DB_HOST=127.0.0.1 MEROLAN_BENCH_DB_PORT=$port MEROLAN_BENCH_DB_USER=root \
MEROLAN_BENCH_DB_PASSWORD=$pw MEROLAN_BENCH_DB_NAME=merolan_bench QT_QPA_PLATFORM=offscreen \
  "$build/bench/bench_records"
