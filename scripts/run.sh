#!/usr/bin/env bash
# Installs what is missing, builds the two programs, starts a local PostgreSQL cluster of this
# user (created on the first run) with the ODBC data source "KOVO", stores that data source as
# the application's, then starts the setup tool while the database has no schema "OVO2" yet
# (or always, with --setup) and, once it has closed with the schema in place, the application.
# --build-only installs and builds, then stops: no cluster, no settings, no window.
# It builds in Release in its own folder (build-release, shared with the package and the
# benchmark), so that it and scripts/test.sh never rebuild each other's tree; it builds only
# the programs it starts.
set -euo pipefail
run_setup=no
build_only=no
case "${1:-}" in
  --setup) run_setup=yes ;;
  --build-only) build_only=yes ;;
  "") ;;
  *) echo "usage: $0 [--setup | --build-only]" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
source "$root/scripts/pgcluster.sh"

build=${KOVO_RUN_BUILD_DIR:-$root/build-release}
cache=()
! command -v ccache >/dev/null || cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF \
  -DKOVO_SANITIZE=OFF -DKOVO_FUZZ=OFF -DKOVO_WARNINGS_AS_ERRORS="${KOVO_WARNINGS_AS_ERRORS:-OFF}" "${cache[@]}" >/dev/null
cmake --build "$build" -j"${KOVO_BUILD_JOBS:-$(nproc)}" --target prjKovo prjKovoUpd
[ "$build_only" = no ] || exit 0

data_home=${XDG_DATA_HOME:-$HOME/.local/share}/OVO2
if [ "$(id -u)" -eq 0 ]; then
  # The server cannot run as root; its files live where the postgres user can reach them.
  cluster_home=/var/lib/kovo
else
  cluster_home=$data_home
fi
mkdir -p "$data_home" "$cluster_home"
chmod 700 "$data_home"
pwfile="$data_home/db-password"
portfile="$data_home/db-port"
data="$cluster_home/pgdata"

if [ ! -f "$data/PG_VERSION" ]; then
  echo "Creating the local database cluster in $data"
  umask 077
  od -An -N18 -tx1 /dev/urandom | tr -d ' \n' >"$pwfile"
  echo >>"$pwfile"
  umask 022
  tmp_pw=$(mktemp)
  cp "$pwfile" "$tmp_pw"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$cluster_home" "$tmp_pw"
  fi
  pg_init "$data" "$tmp_pw" "$(cat /etc/timezone 2>/dev/null || echo UTC)"
  rm -f "$tmp_pw"
  pg_reserve_port port
  echo "$port" >"$portfile"
fi
port=$(cat "$portfile")
sockets="$cluster_home/sockets"
mkdir -p "$sockets"
[ "$(id -u)" -eq 0 ] && chown postgres "$sockets"
if ! pg_as_owner "$PG_BIN/pg_ctl" -D "$data" status >/dev/null 2>&1; then
  pg_start "$data" "$port" "$sockets" "$cluster_home/postgres.log"
fi

# The user's data source "KOVO" (one registered by an earlier version stays as it was). The
# application logs in with the ID and password typed at its login window, each user as a role
# of their own; only the setup tool uses the password of "postgres", which the libpq password
# file supplies.
if ! odbcinst -q -s -n KOVO >/dev/null 2>&1; then
  tmp_dsn=$(mktemp)
  pg_write_dsn "$tmp_dsn" KOVO "$port"
  odbcinst -i -s -h -f "$tmp_dsn" >/dev/null
  rm -f "$tmp_dsn"
fi
pgpass="$HOME/.pgpass"
touch "$pgpass"
chmod 600 "$pgpass"
entry="127.0.0.1:$port:*:postgres:$(cat "$pwfile")"
grep -qxF "$entry" "$pgpass" || echo "$entry" >>"$pgpass"

# The application's data source, unless the user has chosen one: the setup tool offers it
# and the application starts without asking for the database settings.
config="${XDG_CONFIG_HOME:-$HOME/.config}/OVO2"
mkdir -p "$config"
chmod 700 "$config"
ini="$config/ovo2.ini"
touch "$ini"
chmod 600 "$ini"
(umask 077; awk -v source=KOVO '
  function put() { print "SOURCE=" source; done = 1 }
  /^\[/ { if (in_db && !done) put(); in_db = (toupper($0) == "[OVODB]"); if (in_db) seen = 1 }
  in_db && toupper($0) ~ /^SOURCE=/ { if ($0 ~ /=[ \t]*$/) put(); else { print; done = 1 } ; next }
  { print }
  END { if (!done) { if (!seen) print "[OVODB]"; put() } }
' "$ini" >"$ini.new")
mv "$ini.new" "$ini"

has_schema() {
  [ "$("$PG_BIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -w -tAc \
    "SELECT 1 FROM pg_namespace WHERE nspname = 'OVO2'" || true)" = 1 ]
}
has_schema || run_setup=yes

cat <<MSG
Database cluster: 127.0.0.1:$port, ODBC data source "KOVO" (stored as the application's).
Password of the database user "postgres" (the setup tool): in $pwfile (the data source finds
it in ~/.pgpass). The application's users log in with their own IDs: admin / kovo at first.
MSG
if [ "$run_setup" = yes ]; then
  echo 'Starting the setup tool prjKovoUpd: press "実　行" (F2), answer "はい", then "OK" on'
  echo '"正常に終了しました。" and "OK" on "管理者「admin」は初期パスワードでログインし、新しいパスワードを'
  echo '設定してください。"; it closes by itself.'
  "$build/setup/prjKovoUpd"
  if ! has_schema; then
    echo 'The setup tool closed before it had set up the database, so prjKovo is not started.' >&2
    echo 'Run scripts/run.sh again to start it once more.' >&2
    exit 1
  fi
fi
echo "Starting prjKovo."
exec "$build/app/prjKovo"
