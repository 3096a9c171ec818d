#!/usr/bin/env bash
# Installs the Debian 12 packages Merolan needs that are not there yet.
#   install_deps.sh [--demo]   --demo adds what running the program on a display needs
set -euo pipefail

pkgs=(build-essential cmake pkg-config git qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
      libmariadb-dev mariadb-server mariadb-client galera-4 rsync iproute2 libsodium-dev zlib1g-dev
      fonts-arphic-ukai fonts-arphic-uming fonts-wqy-microhei fonts-wqy-zenhei fonts-liberation2
      xvfb xauth x11-utils g++-mingw-w64-x86-64-posix msitools desktop-file-utils openssl
      dpkg-dev file lintian appstream python3 dbus-daemon
      poppler-utils)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then echo "install_deps: run as root to install packages" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
