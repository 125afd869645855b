#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; with --fuzz also
# the compiler and run-time libraries of the fuzz targets (scripts/fuzz.sh), with --style the
# formatter of the style check (scripts/style.sh).
# Does nothing when all of them are present; uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-odbc qt6-translations-l10n qtkeychain-qt6-dev
  unixodbc unixodbc-dev odbc-postgresql
  postgresql-15 postgresql-client-15 postgresql-15-auto-failover
  fonts-ipafont-mincho fonts-ipafont-gothic
  poppler-utils libicu-dev libsodium-dev
  cups-daemon cups-client
  openssl dpkg-dev file desktop-file-utils appstream
  dbus-daemon gnome-keyring
)
case "${1:-}" in
  --fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
  --style) packages+=(clang-format-14) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages and no sudo: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends --no-upgrade "${missing[@]}"
