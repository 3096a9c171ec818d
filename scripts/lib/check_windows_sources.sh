#!/usr/bin/env bash
# Compiles every Windows file of the platform layer for syntax only, with the
# MinGW-w64 cross compiler and the Qt headers: they cannot be linked here, but
# they must stay valid Windows C++.
#   check_windows_sources.sh SRC_DIR     exit 77 when the compiler is missing
set -uo pipefail
src=${1:?usage: check_windows_sources.sh SRC_DIR}
cxx=$(command -v x86_64-w64-mingw32-g++-posix || true)
if [ -z "$cxx" ]; then
  echo "x86_64-w64-mingw32-g++-posix not installed (g++-mingw-w64-x86-64-posix)" >&2
  exit 77
fi
qt=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt6)
status=0
count=0
for f in "$src"/platform/*_win.cpp; do
  [ -e "$f" ] || continue
  count=$((count + 1))
  if "$cxx" -std=c++20 -fsyntax-only -Wno-attributes -DUNICODE -D_UNICODE -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" \
      -I"$src" "$f"; then
    echo "ok   ${f#$src/}"
  else
    echo "FAIL ${f#$src/}"
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "no Windows files under $src/platform" >&2; exit 1; }
exit $status
