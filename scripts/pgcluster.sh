# Functions for a private PostgreSQL 15 cluster; sourced by test.sh, bench.sh and run.sh.
# When run as root the server runs as the postgres user (PostgreSQL refuses root).

PG_BIN=/usr/lib/postgresql/15/bin

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# Where pg_reserve_port keeps one lock file per port, shared by every run on this machine.
PG_PORT_LOCKS=/tmp/kovo-port-locks
# The ports handed out: below the range the system takes its outgoing ports from.
PG_PORT_FIRST=20000
PG_PORT_COUNT=12000

# pg_reserve_port VAR: sets VAR to a port on the loopback address that nothing listens on and
# that no other run of these scripts holds, even one that has not started its server yet. The
# port stays held while this shell and what it starts run: a lock on the port's file, which
# the system drops when the last of them ends. Call it in the shell itself, not in $(...).
pg_reserve_port() {
  local _pg_start _pg_i _pg_port _pg_fd
  [ -d "$PG_PORT_LOCKS" ] || { mkdir -p "$PG_PORT_LOCKS" && chmod 1777 "$PG_PORT_LOCKS"; } 2>/dev/null || true
  _pg_start=$(( (RANDOM * 32768 + RANDOM) % PG_PORT_COUNT ))
  for (( _pg_i = 0; _pg_i < PG_PORT_COUNT; _pg_i++ )); do
    _pg_port=$(( PG_PORT_FIRST + (_pg_start + _pg_i) % PG_PORT_COUNT ))
    # Readable by every user, so that runs of different users see each other's locks.
    [ -e "$PG_PORT_LOCKS/$_pg_port" ] || (umask 022; : >>"$PG_PORT_LOCKS/$_pg_port") 2>/dev/null || continue
    { exec {_pg_fd}<"$PG_PORT_LOCKS/$_pg_port"; } 2>/dev/null || continue
    if flock -n "$_pg_fd" && ! (exec 3<>"/dev/tcp/127.0.0.1/$_pg_port") 2>/dev/null; then
      printf -v "$1" '%s' "$_pg_port"
      return 0
    fi
    exec {_pg_fd}<&-
  done
  echo "no free port found in $PG_PORT_FIRST..$(( PG_PORT_FIRST + PG_PORT_COUNT - 1 ))" >&2
  return 1
}

# pg_init DATADIR PASSWORDFILE TIMEZONE: a new cluster whose "postgres" user has the password
# in PASSWORDFILE; password authentication on the loopback address only.
pg_init() {
  local data=$1 pwfile=$2 zone=$3
  pg_as_owner "$PG_BIN/initdb" -D "$data" -U postgres --pwfile="$pwfile" \
    --auth-host=scram-sha-256 --auth-local=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
  cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
timezone = '$zone'
log_timezone = '$zone'
CONF
}

# pg_start DATADIR PORT SOCKETDIR LOGFILE [extra server options]
pg_start() {
  local data=$1 port=$2 sockets=$3 log=$4
  shift 4
  pg_as_owner "$PG_BIN/pg_ctl" -D "$data" -l "$log" -w -t 60 \
    -o "-p $port -k $sockets $*" start >/dev/null
}

pg_stop() {
  pg_as_owner "$PG_BIN/pg_ctl" -D "$1" -m fast -w stop >/dev/null 2>&1 || true
}

# The psqlODBC Unicode driver library.
pg_odbc_driver() {
  local lib
  for lib in /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so /usr/lib/*/odbc/psqlodbcw.so; do
    [ -f "$lib" ] && { echo "$lib"; return 0; }
  done
  echo "psqlodbcw.so not found" >&2
  return 1
}

# pg_write_odbcinst DIR: a private odbcinst.ini without driver logs.
pg_write_odbcinst() {
  cat >"$1/odbcinst.ini" <<INI
[ODBC]
Trace=No

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode)
Driver=$(pg_odbc_driver)
CommLog=0
Debug=0
INI
}

# pg_write_dsn FILE NAME PORT [USER]: a data source for the cluster on the loopback address
# that logs in as USER (default postgres).
pg_write_dsn() {
  cat >"$1" <<INI
[$2]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$3
Database=postgres
Username=${4:-postgres}
CommLog=0
Debug=0
INI
}

# pg_app_role PORT SUPERUSER_PASSWORD ROLE ROLE_PASSWORD: the application's database user as
# the setup tool creates it (no rights over the server), with the password that the
# facility's IT person gives it with psql's \password. Nothing when it exists.
pg_app_role() {
  local port=$1 superuser_password=$2 role=$3 role_password=$4
  [[ $role =~ ^[a-z_][a-z0-9_]*$ && $role_password != *"'"* ]] || { echo "pg_app_role: bad name or password" >&2; return 1; }
  PGPASSWORD=$superuser_password "$PG_BIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres \
    -X -q -v ON_ERROR_STOP=1 -f - >/dev/null <<SQL
SELECT 'CREATE ROLE $role LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$role') \\gexec
ALTER ROLE $role PASSWORD '$role_password';
SQL
}

# pg_self_signed_cert DIR NAME: NAME.crt and NAME.key in DIR, a certificate of its own
# (its own CA) for the loopback address, as a server without a facility CA would have.
pg_self_signed_cert() {
  local dir=$1 name=$2
  mkdir -p "$dir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$dir/$name.key" -out "$dir/$name.crt" 2>/dev/null
  chmod 600 "$dir/$name.key"
}

# pg_require_tls DATADIR CERT KEY: the server offers TLS with CERT and KEY and accepts
# password logins over TLS only, as the README's server setup says.
pg_require_tls() {
  local data=$1 cert=$2 key=$3
  cp "$cert" "$data/server.crt"
  cp "$key" "$data/server.key"
  [ "$(id -u)" -ne 0 ] || chown postgres "$data/server.crt" "$data/server.key"
  chmod 600 "$data/server.key"
  echo "ssl = on" >>"$data/postgresql.conf"
  cat >"$data/pg_hba.conf" <<HBA
local   all all                scram-sha-256
hostssl all all 127.0.0.1/32   scram-sha-256
HBA
}
