#!/usr/bin/env bash
# Fails on any Windows program or library of the build (and any file given)
# that imports a DLL other than Windows' own: each program must start as one
# file on a PC that has nothing else.
#   check_windows_imports.sh BUILD_DIR [PE_FILE...]
set -uo pipefail
build=${1:?build folder}; shift
objdump=x86_64-w64-mingw32-objdump
# Windows' own libraries (lower case), and the API sets that stand for them.
system_dlls=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll d3d11.dll d3d9.dll
 dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll authz.dll mpr.dll msvcrt.dll
 ncrypt.dll netapi32.dll ntdll.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll secur32.dll setupapi.dll
 shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll
 winspool.drv ws2_32.dll wtsapi32.dll "
system_dlls=" $(echo $system_dlls) "
files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$build/src" "$build/tests" -maxdepth 2 \
  \( -name '*.exe' -o -name '*.dll' \) -type f -print0)
files+=("$@")
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no Windows program in $build"; exit 1; }
bad=0
for f in "${files[@]}"; do
  dlls=$($objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  for d in $dlls; do
    case "$system_dlls" in *" $d "*) continue ;; esac
    case "$d" in api-ms-win-*|ext-ms-win-*) continue ;; esac
    echo "FAIL: $(basename "$f") imports $d"
    bad=1
  done
done
exe=$build/src/merolan.exe
if [ -f "$exe" ]; then
  echo "merolan.exe: $(stat -c %s "$exe") bytes; imports:" \
    $($objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
fi
[ $bad = 0 ] && echo "${#files[@]} Windows files import Windows' own DLLs only"
exit $bad
