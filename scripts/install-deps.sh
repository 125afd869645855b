#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; with --fuzz also
# the compiler and run-time libraries of the fuzz targets (scripts/fuzz.sh), with --style the
# formatter of the style check (scripts/style.sh).
# Does nothing when all of them are present; uses sudo when not run as root. While another
# package manager holds apt's locks it says so and waits, ten minutes at most.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6sql6-odbc qt6-translations-l10n
  unixodbc unixodbc-dev odbc-postgresql libpq-dev locales
  postgresql-15 postgresql-client-15 postgresql-15-auto-failover
  fonts-ipafont-mincho fonts-ipafont-gothic
  poppler-utils libicu-dev libsodium-dev
  cups-daemon cups-client
  openssl dpkg-dev file desktop-file-utils appstream lintian libfile-fcntllock-perl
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
# The suite's Japanese-speaking server needs the locale ja_JP.UTF-8, made from the locales
# package's sources.
has_japanese_locale() { locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; }
make_japanese_locale() { has_japanese_locale || "${sudo[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8; }

sudo=()
if [ ${#missing[@]} -eq 0 ] && has_japanese_locale; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages or the locale ja_JP.UTF-8, and no sudo: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
[ ${#missing[@]} -eq 0 ] && { make_japanese_locale; exit 0; }

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# Another package manager may hold apt's locks, as a fresh PC's unattended upgrades do in its
# first minutes: wait for it, ten minutes at most in all, and say what is waited for.
lock_wait=600
deadline=$((SECONDS + lock_wait))
# apt-get update does not wait for the lock of the package lists itself: try again while
# another program holds it.
said=no
while ! output=$("${sudo[@]}" env LC_ALL=C apt-get update -q 2>&1); do
  holder=$(sed -n 's/^E: Could not get lock \(.*\)\. It is held by \(.*\)$/\1, held by \2/p' <<<"$output" | head -n 1)
  if [ -z "$holder" ] || [ "$SECONDS" -ge "$deadline" ]; then
    printf '%s\n' "$output" >&2
    [ -z "$holder" ] || echo "Gave up after $((lock_wait / 60)) minutes: run this again once that program has ended." >&2
    exit 1
  fi
  if [ "$said" = no ]; then
    echo "Waiting for another package manager to finish with the package lists ($holder), at most $((lock_wait / 60)) minutes..."
    said=yes
  fi
  sleep 2
done
printf '%s\n' "$output"
# apt waits for the dpkg lock itself, and names the program that holds it while it waits.
"${sudo[@]}" apt-get install -y -q --no-install-recommends --no-upgrade \
  -o "DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0))" "${missing[@]}"
make_japanese_locale
