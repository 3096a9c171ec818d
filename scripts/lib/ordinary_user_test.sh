#!/usr/bin/env bash
# Runs a test program as an ordinary user (as_ordinary_user.sh) from a copy
# in a folder that user may enter: the checkout and its build may lie where
# only root goes (a checkout in /root). The folder, made for the run and
# removed after it, holds the program, the files it finds beside itself and
# the SQL folder it loads (MEROLAN_SQL_DIR, pointed at the copy).
#   ordinary_user_test.sh PROGRAM [BESIDE...] [-- ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: ordinary_user_test.sh PROGRAM [BESIDE...] [-- ARGS...]}
shift
files=("$program")
while [ $# -gt 0 ] && [ "$1" != -- ]; do files+=("$1"); shift; done
[ $# -eq 0 ] || shift
# Under /tmp, which every user may enter, whatever TMPDIR names.
work=$(mktemp -d /tmp/merolan-user-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "${files[@]}" "$work/"
if [ -n "${MEROLAN_SQL_DIR:-}" ]; then
  cp -R "$MEROLAN_SQL_DIR" "$work/sql"
  export MEROLAN_SQL_DIR=$work/sql
fi
chmod -R a+rX "$work"
# Not exec: the folder goes when the program ends, and its status is ours.
"$here/as_ordinary_user.sh" "$work/$(basename "$program")" "$@"
