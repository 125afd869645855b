#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with a new, unlocked GNOME keyring: a real
# Secret Service without a desktop, kept in a temporary folder. Exits with 77 (the tests'
# "skipped") when dbus-run-session or gnome-keyring-daemon is not installed.
set -euo pipefail

for tool in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: no keyring to test with" >&2
    exit 77
  fi
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/data" "$home/runtime"
export XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
unset KOVO_KEYRING

# The keyring is created and unlocked with a throwaway password read from standard input.
status=0
dbus-run-session -- bash -c \
  'printf "kovo-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' keyring "$@" \
  || status=$?
exit "$status"
