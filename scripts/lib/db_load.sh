#!/usr/bin/env bash
# Load the application database schema and a data set into a MariaDB/MySQL
# database: sql/schema.sql first, then the demo plant (default), the test
# fixture, or nothing.
#
# Usage:
#   scripts/lib/db_load.sh [--data demo|fixture|none] [--days N] [--create]
#                      DBNAME [client options...]
#
#   --data     data set to load after the schema (default: demo)
#   --days     days of demo readings to generate (default 7, one per minute)
#   --create   create the database (utf8mb4) when it does not exist
#   DBNAME     database to load into; everything in its Merolan tables is
#              replaced
#   client options   passed unchanged to the mariadb client, e.g.
#              --socket=/tmp/db/mysqld.sock -u root
#              -h 127.0.0.1 -P 3306 -u merolan -p
#
# The client is `mariadb`, else `mysql`; set DB_CLIENT to use another.
#
# Examples:
#   scripts/lib/db_load.sh --create merolan_demo --socket=/run/mysqld/mysqld.sock -u root
#   scripts/lib/db_load.sh --data fixture merolan_test -h 127.0.0.1 -P 3391 -u root
set -euo pipefail

usage() {
  sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2
  exit 2
}

here=$(cd "$(dirname "$0")/../.." && pwd)
sql_dir="$here/sql"

data=demo
days=""
create=0
while [ $# -gt 0 ]; do
  case "$1" in
    --data) [ $# -ge 2 ] || usage; data=$2; shift 2 ;;
    --data=*) data=${1#--data=}; shift ;;
    --days) [ $# -ge 2 ] || usage; days=$2; shift 2 ;;
    --days=*) days=${1#--days=}; shift ;;
    --create) create=1; shift ;;
    -h|--help) usage ;;
    --) shift; break ;;
    -*) echo "db_load.sh: unknown option $1 (client options go after DBNAME)" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage
db=$1
shift

# The name is put into SQL text below; allow only plain identifiers.
case "$db" in
  ''|*[!A-Za-z0-9_]*) echo "db_load.sh: database name must be letters, digits and _: $db" >&2; exit 2 ;;
esac
case "$data" in
  demo|fixture|none) ;;
  *) echo "db_load.sh: --data must be demo, fixture or none" >&2; exit 2 ;;
esac
if [ -n "$days" ]; then
  case "$days" in
    *[!0-9]*) echo "db_load.sh: --days must be a whole number" >&2; exit 2 ;;
  esac
  if [ "$days" -lt 1 ] || [ "$days" -gt 366 ]; then
    echo "db_load.sh: --days must be 1..366" >&2
    exit 2
  fi
fi

client=${DB_CLIENT:-}
if [ -z "$client" ]; then
  if command -v mariadb >/dev/null 2>&1; then
    client=mariadb
  elif command -v mysql >/dev/null 2>&1; then
    client=mysql
  else
    echo "db_load.sh: no mariadb or mysql client found" >&2
    exit 1
  fi
fi

run_sql() {  # run_sql DB < file; DB may be empty
  if [ -n "$1" ]; then
    "$client" --default-character-set=utf8mb4 "${client_opts[@]}" "$1"
  else
    "$client" --default-character-set=utf8mb4 "${client_opts[@]}"
  fi
}
client_opts=("$@")

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

if [ "$create" -eq 1 ]; then
  echo "CREATE DATABASE IF NOT EXISTS \`$db\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;" | run_sql ""
fi

t0=$(now)
run_sql "$db" < "$sql_dir/schema.sql"
echo "schema loaded into $db in $(elapsed "$t0") s"

t0=$(now)
case "$data" in
  demo)
    if [ -n "$days" ]; then
      sed "s/^SET @demo_days := [0-9]*;/SET @demo_days := $days;/" "$sql_dir/demo.sql" | run_sql "$db"
    else
      run_sql "$db" < "$sql_dir/demo.sql"
    fi
    echo "demo plant loaded in $(elapsed "$t0") s"
    ;;
  fixture)
    run_sql "$db" < "$sql_dir/test_fixture.sql"
    echo "test fixture loaded in $(elapsed "$t0") s"
    ;;
  none) ;;
esac
