# Functions for a private PostgreSQL 15 cluster; sourced by test.sh and run.sh.
# When run as root the server runs as the postgres user (PostgreSQL refuses root).

PG_BIN=/usr/lib/postgresql/15/bin

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# A free TCP port on the loopback address.
pg_free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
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

# pg_write_dsn FILE NAME PORT: a data source for the cluster on the loopback address.
pg_write_dsn() {
  cat >"$1" <<INI
[$2]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$3
Database=postgres
Username=postgres
CommLog=0
Debug=0
INI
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
