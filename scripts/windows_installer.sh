#!/usr/bin/env bash
# Makes the Windows installer, an MSI package (wixl), from a Windows build:
# the four programs, Qt's DLLs with the windows platform plugin, the MinGW
# runtime DLLs, Qt's Chinese translations, the deployment defaults and a
# Start-menu entry. It installs for all users under Program Files; removing
# it removes what it installed and never the users' own files.
#   windows_installer.sh BUILD_DIR TOOLCHAIN_DIR OUT.msi
set -euo pipefail
build=$(realpath "${1:?build folder}")
prefix=$(realpath "${2:?toolchain cache folder}")
out=$(realpath -m "${3:?output .msi}")
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=x86_64-w64-mingw32-g++-posix

stage="$build/msi-stage"
rm -rf "$stage"
mkdir -p "$stage/files/platforms" "$stage/files/styles" "$stage/files/translations"
f="$stage/files"
cp "$build/src/merolan.exe" "$build/src/merolan-encode.exe" "$build/src/merolan-sign.exe" \
   "$build/src/merolan-report.exe" "$f/"
cp "$build/src/merolan-deploy.cfg" "$f/"
for dll in Qt6Core Qt6Gui Qt6Widgets; do cp "$prefix/qt/bin/$dll.dll" "$f/"; done
# Qt looks for its plugins in folders beside the program.
cp "$prefix/qt/plugins/platforms/qwindows.dll" "$prefix/qt/plugins/platforms/qoffscreen.dll" "$f/platforms/"
cp "$prefix/qt/plugins/styles/"*.dll "$f/styles/" 2>/dev/null || true
for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  cp "$($cxx -print-file-name=$dll)" "$f/"
done
cp /usr/share/qt6/translations/qtbase_zh_CN.qm /usr/share/qt6/translations/qtbase_zh_TW.qm "$f/translations/"

# The installer's version: numbers only, from the build's version stamp
# (yyyy-mm-dd hh:nn:ss → yy.mmdd.hhnn), so a later build is a later version.
stamp=$(grep -m1 '^MEROLAN_MODULE_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)
version=$(awk -v s="$stamp" 'BEGIN { split(s, a, /[- :]/); printf "%d.%d.%d", a[1] % 100, a[2] * 100 + a[3], a[4] * 100 + a[5] }')

# One component a file, from the staged tree.
(cd "$stage" && find files -type f | sort | wixl-heat -p files/ --component-group AppFiles \
  --directory-ref INSTALLDIR --var var.SourceDir --win64 >"$stage/files.wxs")

cat >"$stage/merolan.wxs" <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Merolan" Language="2052" Codepage="65001" Version="$version"
           Manufacturer="Tarnvel" UpgradeCode="6C0E3B8A-4F1D-4E9A-9B57-2D8A61C4F0B3">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="Merolan 温湿度监控" Comments="Veyra智慧生产系统" SummaryCodepage="65001"/>
    <Media Id="1" Cabinet="merolan.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="Merolan"/>
      </Directory>
      <!-- The entry stands in the Start menu itself: wixl cannot name a folder
           in Chinese, and a folder named otherwise would not be the family's. -->
      <Directory Id="ProgramMenuFolder"/>
    </Directory>
    <DirectoryRef Id="ProgramMenuFolder">
      <Component Id="StartMenuEntry" Guid="3F5A2C71-8B0E-4D6A-A1F4-7C9E2B5D8A16" Win64="yes">
        <Shortcut Id="MerolanMenu" Name="Merolan" Description="温湿度监控"
                  Target="[INSTALLDIR]merolan.exe" WorkingDirectory="INSTALLDIR"/>
        <RegistryValue Root="HKLM" Key="Software\\Tarnvel\\Merolan" Name="StartMenu" Type="integer"
                       Value="1" KeyPath="yes"/>
      </Component>
    </DirectoryRef>
    <Feature Id="Main" Level="1">
      <ComponentGroupRef Id="AppFiles"/>
      <ComponentRef Id="StartMenuEntry"/>
    </Feature>
  </Product>
</Wix>
WXS

# wixl wants the sources relative to where it runs.
(cd "$stage" && wixl -a x64 -D SourceDir=files -D Win64=yes -o "$out" merolan.wxs files.wxs)
echo "$out"
