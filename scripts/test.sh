#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest. The test
# fixture starts a private MariaDB on 127.0.0.1 and stops it again by its pid.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install_deps.sh"
"$root/scripts/build.sh"
cd "$build"
status=0
ctest --output-on-failure --timeout 600 "$@" || status=$?
# Should ctest have been interrupted, the server it started must not linger.
"$root/scripts/lib/mariadb_local.sh" stop "$build/testdb" || true
exit $status
