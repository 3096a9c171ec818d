#!/usr/bin/env bash
# Checks the syntax of every src/platform/*_win.cpp with the MinGW-w64 compiler.
#   check_win_syntax.sh [source root]
# Exits 77 (a skipped test for ctest) when the compiler is not installed.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "check_win_syntax: $cxx not found (package g++-mingw-w64-x86-64-posix); skipped"
  exit 77
fi
qt_inc="$(pkg-config --variable=includedir Qt6Core 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)"
status=0
shopt -s nullglob
for f in "$root"/src/platform/*_win.cpp; do
  echo "checking ${f#"$root"/}"
  "$cxx" -std=c++20 -fsyntax-only -DQT_NO_VERSION_TAGGING -I"$qt_inc" -I"$qt_inc/QtCore" -I"$root/src" "$f" || status=1
done
exit $status
