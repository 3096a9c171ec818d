#!/usr/bin/env bash
# A test program that lies where only root may enter, as a checkout in /root
# does, run as an ordinary user by ordinary_user_test.sh: the program, the
# files beside it and the SQL folder reach that user, the arguments and the
# exit status pass through, and the copy is gone afterwards.
#   test_ordinary_user_test.sh TOOL
set -uo pipefail
tool=${1:?usage: test_ordinary_user_test.sh TOOL}
hidden=$(mktemp -d) # mode 700: only its owner may enter
trap 'rm -rf "$hidden"' EXIT
mkdir "$hidden/build" "$hidden/sql"
echo 'CREATE TABLE t (i INT);' >"$hidden/sql/schema.sql"
echo 'found beside' >"$hidden/build/probe_data"
cat >"$hidden/build/probe" <<'PROBE'
#!/bin/sh
case $1 in
  root) [ "$(id -u)" -eq 0 ] && echo root || echo ordinary ;;
  beside) cat "$(dirname "$0")/probe_data" ;;
  sql) cat "$MEROLAN_SQL_DIR/schema.sql" ;;
  args) shift; printf '<%s>' "$@" ;;
  status) exit 3 ;;
  where) dirname "$0" ;;
esac
PROBE
chmod 755 "$hidden/build/probe"
fails=0
run() { MEROLAN_SQL_DIR=$hidden/sql "$tool" "$hidden/build/probe" "$hidden/build/probe_data" -- "$@" 2>&1; }
# case | arguments | output | status
while IFS='|' read -r name args want want_status; do
  eval "set -- $args"
  got=$(run "$@"); status=$?
  if [ "$got" != "$want" ] || [ "$status" != "$want_status" ]; then
    echo "FAIL: $name: got '$got' (status $status), expected '$want' (status $want_status)"
    fails=$((fails + 1))
  else
    echo "PASS: $name"
  fi
done <<CASES
not root|root|ordinary|0
file beside the program|beside|found beside|0
SQL folder|sql|CREATE TABLE t (i INT);|0
arguments kept apart|args 'a b' --c ''|<a b><--c><>|0
exit status|status||3
CASES

where=$(run where)
if [ -z "$where" ] || [ -e "$where" ]; then
  echo "FAIL: the copy's folder '$where' is still there"; fails=$((fails + 1))
else
  echo "PASS: the copy's folder is gone"
fi
exit $(( fails > 0 ))
