#!/usr/bin/env bash
# Runs a command as an ordinary (non-root) user, for tests of what root would
# be let through: as root, as the system user merolan-wine (made when
# missing), with this environment and a home of its own; as any other user,
# as that user.
#   as_ordinary_user.sh COMMAND [ARGS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
user=merolan-wine
if ! id "$user" >/dev/null 2>&1; then
  useradd --system --user-group --create-home --home-dir /var/tmp/merolan-wine-home \
    --shell /usr/sbin/nologin "$user"
fi
home=$(getent passwd "$user" | cut -d: -f6)
# The command runs where that user may read; a root-only folder would stop it.
cd /
exec runuser -u "$user" -- env HOME="$home" XDG_RUNTIME_DIR= "$@"
