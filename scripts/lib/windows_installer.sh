#!/usr/bin/env bash
# Makes the Windows installer, an MSI package (wixl), from a Windows build:
# the four programs (each one self-contained file), the deployment defaults
# and a Start-menu entry. It installs for all users under Program Files, in
# Tarnvel\Veyra智慧生产系统\Merolan, with the entry Merolan in the Start menu's
# folder Veyra智慧生产系统; Programs and Features names it
# Veyra智慧生产系统/Merolan. A newer package replaces an older one
# (MajorUpgrade); removing it removes what it installed and never the users'
# own files.
#   windows_installer.sh BUILD_DIR TOOLCHAIN_DIR OUT.msi [STAMP]
# STAMP ("yyyy-mm-dd hh:nn:ss", default the build's version stamp) gives the
# package's version.
# With MEROLAN_SIGN_CERT and MEROLAN_SIGN_KEY (PEM files: the site's
# code-signing certificate chain and its key; MEROLAN_SIGN_PASS_FILE holds
# the key's passphrase, MEROLAN_SIGN_TIMESTAMP names a time-stamping server)
# the programs and the package are signed with Authenticode (osslsigncode).
set -euo pipefail
build=$(realpath "${1:?build folder}")
prefix=$(realpath "${2:?toolchain cache folder}")
out=$(realpath -m "${3:?output .msi}")
stamp=${4:-$(grep -m1 '^MEROLAN_MODULE_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)}
# The family's names: the program's folder, its Start-menu folder, the
# product in Programs and Features.
family=Veyra智慧生产系统
product=$family/Merolan

stage="${out%.msi}-stage"
rm -rf "$stage"
mkdir -p "$stage/files"
f="$stage/files"
cp "$build/src/merolan.exe" "$build/src/merolan-encode.exe" "$build/src/merolan-sign.exe" \
   "$build/src/merolan-report.exe" "$f/"
cp "$build/src/merolan-deploy.cfg" "$f/"

# Authenticode: osslsigncode writes a signed copy; the key never leaves its file.
sign() { # FILE
  [ -n "${MEROLAN_SIGN_CERT:-}" ] || return 0
  local args=(sign -certs "$MEROLAN_SIGN_CERT" -key "$MEROLAN_SIGN_KEY" -h sha256 -n Merolan)
  [ -z "${MEROLAN_SIGN_PASS_FILE:-}" ] || args+=(-readpass "$MEROLAN_SIGN_PASS_FILE")
  [ -z "${MEROLAN_SIGN_TIMESTAMP:-}" ] || args+=(-ts "$MEROLAN_SIGN_TIMESTAMP")
  rm -f "$1.signed"
  osslsigncode "${args[@]}" -in "$1" -out "$1.signed" >/dev/null ||
    { echo "windows_installer: signing $(basename "$1") failed" >&2; rm -f "$1.signed"; exit 1; }
  mv "$1.signed" "$1"
}
if [ -n "${MEROLAN_SIGN_CERT:-}" ] && [ -z "${MEROLAN_SIGN_KEY:-}" ]; then
  echo "windows_installer: MEROLAN_SIGN_CERT needs MEROLAN_SIGN_KEY" >&2; exit 1
fi
for exe in "$f"/*.exe; do sign "$exe"; done

# The package's version from the stamp: Windows Installer compares the first
# three fields, at most 255.255.65535. Year of the century, month, minute of
# the month (at most 44640): every later build, to the minute, is a later
# version.
version=$(awk -v s="$stamp" 'BEGIN {
  if (split(s, a, /[- :]/) != 6) exit 1
  printf "%d.%d.%d", a[1] % 100, a[2], ((a[3] - 1) * 24 + a[4]) * 60 + a[5] }') ||
  { echo "windows_installer: the stamp must read yyyy-mm-dd hh:nn:ss, not '$stamp'" >&2; exit 1; }

# One component a file, from the staged tree.
(cd "$stage" && find files -type f | sort | wixl-heat -p files/ --component-group AppFiles \
  --directory-ref INSTALLDIR --var var.SourceDir --win64 >"$stage/files.wxs")

# wixl fails on Chinese text in the package's tables (or drops it): the
# package is made with Latin stand-ins, which are then replaced below.
cat >"$stage/merolan.wxs" <<WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Merolan" Language="2052" Codepage="65001" Version="$version"
           Manufacturer="Tarnvel" UpgradeCode="6C0E3B8A-4F1D-4E9A-9B57-2D8A61C4F0B3">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="$product" Comments="$family" SummaryCodepage="65001"/>
    <!-- A newer package replaces the installed one: one entry in Programs and
         Features. An older one is refused. -->
    <MajorUpgrade DowngradeErrorMessage="A newer version of Merolan is already installed."/>
    <Media Id="1" Cabinet="merolan.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="VendorFolder" Name="Tarnvel">
          <Directory Id="FamilyFolder" Name="Veyra">
            <Directory Id="INSTALLDIR" Name="Merolan"/>
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Directory Id="MenuFamilyFolder" Name="Veyra"/>
      </Directory>
    </Directory>
    <DirectoryRef Id="MenuFamilyFolder">
      <Component Id="StartMenuEntry" Guid="3F5A2C71-8B0E-4D6A-A1F4-7C9E2B5D8A16" Win64="yes">
        <!-- Named as the desktop shortcut is: Merolan, described Merolan. -->
        <Shortcut Id="MerolanMenu" Name="Merolan" Description="Merolan"
                  Target="[INSTALLDIR]merolan.exe" WorkingDirectory="INSTALLDIR"/>
        <RemoveFolder Id="RemoveMenuFamilyFolder" On="uninstall"/>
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

# The Chinese names, written with msibuild: first the database's codepage
# (936, which holds them; without it msibuild fails on them too), then the
# names. A folder's name is short|long; the short one is the stand-in.
printf '\n\n936\t_ForceCodepage\n' >"$stage/codepage.idt"
msibuild "$out" -i "$stage/codepage.idt"
msibuild "$out" \
  -q "UPDATE Directory SET DefaultDir='Veyra|$family' WHERE Directory='FamilyFolder'" \
  -q "UPDATE Directory SET DefaultDir='Veyra|$family' WHERE Directory='MenuFamilyFolder'" \
  -q "UPDATE Property SET Value='$product' WHERE Property='ProductName'"
# The summary's language as the product's (wixl writes 1033); msibuild
# rewrites subject, author, template and package code together, so the
# others are given as they are.
code=$(msiinfo suminfo "$out" | sed -n 's/^Revision number (UUID): //p')
[ -n "$code" ] || { echo "windows_installer: no package code in $out" >&2; exit 1; }
msibuild "$out" -s "$product" Tarnvel "x64;2052" "$code"
sign "$out"
echo "$out"
