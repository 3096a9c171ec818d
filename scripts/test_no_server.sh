#!/usr/bin/env bash
# Runs, from a built tree, every test that needs no database server, with no
# server running at all, and lists those it leaves out as needing one (ctest
# label "server"). It refuses to start while a MariaDB server runs on this
# machine, so a pass cannot lean on one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# Read from /proc, so the check holds where procps (pgrep) is not installed.
running=$(grep -lxE 'mariadbd|mysqld' /proc/[0-9]*/comm 2>/dev/null | cut -d/ -f3 | tr '\n' ' ' || true)
if [ -n "$running" ]; then
  echo "a MariaDB server is running (pid ${running% }); stop every server first" >&2
  exit 2
fi
echo "Skipped as needing a server:"
ctest --test-dir "$build" -N -L server | sed -n 's/^ *Test *#[0-9]*: /  /p'
echo
ctest --test-dir "$build" -LE server --output-on-failure "$@"
