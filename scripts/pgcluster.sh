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

# pg_messages_in DATADIR LOCALE: the server writes its messages, to the log and to the
# clients, in LOCALE's language (install-deps.sh makes ja_JP.UTF-8).
pg_messages_in() {
  echo "lc_messages = '$2'" >>"$1/postgresql.conf"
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

# pg_app_role PORT SUPERUSER_PASSWORD ROLE ROLE_PASSWORD: a login without rights over the
# server, as the ward PCs' shared database user of older versions was (the tests' connections
# that are no user of a database), and the system's own roles that nobody logs in as (the
# schema's owner and the maker of the users' roles). Made here once, before test programs set
# up their databases side by side.
pg_app_role() {
  local port=$1 superuser_password=$2 role=$3 role_password=$4
  [[ $role =~ ^[a-z_][a-z0-9_]*$ && $role_password != *"'"* ]] || { echo "pg_app_role: bad name or password" >&2; return 1; }
  PGPASSWORD=$superuser_password "$PG_BIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres \
    -X -q -v ON_ERROR_STOP=1 -f - >/dev/null <<SQL
SELECT 'CREATE ROLE $role LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$role') \\gexec
SELECT 'CREATE ROLE kovo_owner NOLOGIN'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kovo_owner') \\gexec
SELECT 'CREATE ROLE kovo_usermaker NOLOGIN CREATEROLE'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kovo_usermaker') \\gexec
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

# A pair of servers kept in step by synchronous streaming replication, with a monitor that
# promotes the standby when the primary dies (Debian's pg_auto_failover, pg_autoctl), all on
# loopback addresses: the nodes on 127.0.0.1 and 127.0.0.2 at one port, the monitor on
# 127.0.0.3 at a port of its own. They are set up as the README's section on the pair says, in
# its order: the monitor's service runs before its user gets a password, and the replication
# password is set on the first node before the second is created. Every connection between
# them and from the programs uses TLS with certificates of a CA made here (DIR/ca.crt), checked
# against each name (verify-full), and every user logs in with its password (SCRAM): "postgres",
# the monitor's user and the replication's (their password file DIR/pgpass). Only the health
# checks of the monitor are trusted, from the loopback network.
# On loopback every connection comes from 127.0.0.1, whatever address it goes to, so the
# access rules that pg_autoctl would write for each member's own address would match nothing:
# they are written here, for the loopback network, with the README's lines for the wards
# ("kovo", the whole network) and the setup tool's PC ("postgres", 127.0.0.1).
# The two nodes share one certificate, named for both addresses, at one path: a node that
# rejoins is rewound from the other and takes the other's settings along, as on two machines
# that keep their certificate at the same place. For the same reason each node's socket folder
# is given to pg_autoctl on its command line (PG_REGRESS_SOCK_DIR) rather than in the
# settings: the two share a port, so each needs a folder of its own. Without a socket a server
# that crashed could not be started again by its service.

PG_FORMATION_MONITOR=127.0.0.3
PG_AUTOCTL=/usr/bin/pg_autoctl

# pg_autoctl keeps its state under XDG folders: one set per member, inside DIR. The monitor
# is reached through its socket, a node through its address.
pg_formation_member() {
  local dir=$1 member=$2 host
  shift 2
  local sockets=()
  case $member in
    monitor) host=$dir/sockets ;;
    *) host=127.0.0.${member#node} sockets=(PG_REGRESS_SOCK_DIR="$dir/sockets/$member") ;;
  esac
  pg_as_owner env PGHOST="$host" "${sockets[@]}" XDG_CONFIG_HOME="$dir/xdg/$member/config" XDG_DATA_HOME="$dir/xdg/$member/data" \
    XDG_RUNTIME_DIR="$dir/xdg/$member/run" PGPASSFILE="$dir/pgpass" PGSSLMODE=verify-full \
    PGSSLROOTCERT="$dir/ca.crt" "$PG_AUTOCTL" "$@"
}

# pg_formation_cert DIR NAME ADDRESS...: NAME.crt and NAME.key, signed by DIR/ca.crt, for the
# addresses.
pg_formation_cert() {
  local dir=$1 name=$2 names
  shift 2
  names=$(printf 'IP:%s,' "$@")
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$1" \
    -keyout "$dir/$name.key" -out "$dir/$name.csr" 2>/dev/null
  openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" -CAcreateserial \
    -days 2 -extfile <(echo "subjectAltName=${names%,}") -out "$dir/$name.crt" 2>/dev/null
  rm -f "$dir/$name.csr"
  chmod 600 "$dir/$name.key"
}

# pg_formation_initdb DIR MEMBER PASSWORDFILE SOCKETS HBA
pg_formation_initdb() {
  local dir=$1 member=$2 pwfile=$3 sockets=$4 hba=$5
  pg_as_owner "$PG_BIN/initdb" -D "$dir/$member" -U postgres --pwfile="$pwfile" -E UTF8 \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 \
    --locale=C.UTF-8 >/dev/null
  pg_as_owner tee -a "$dir/$member/postgresql.conf" >/dev/null <<CONF
unix_socket_directories = '$sockets'
fsync = off
timezone = 'UTC'
CONF
  printf '%s\n' "$hba" | pg_as_owner tee "$dir/$member/pg_hba.conf" >/dev/null
}

# pg_formation_sql DIR HOST PORT DATABASE [SQL...]: statements as "postgres" over TLS; without
# SQL they are read from the input (where a password is set: it stays off the command line).
pg_formation_sql() {
  local dir=$1 host=$2 port=$3 database=$4 sql
  shift 4
  local args=()
  for sql in "$@"; do args+=(-c "$sql"); done
  [ $# -gt 0 ] || args=(-v ON_ERROR_STOP=1 -f -)
  pg_as_owner env PGPASSFILE="$dir/pgpass" "$PG_BIN/psql" \
    "host=$host port=$port user=postgres dbname=$database sslmode=verify-full sslrootcert=$dir/ca.crt" \
    -Atq "${args[@]}"
}

# pg_formation_states DIR MONITORPORT: "node1:primary/primary node2:secondary/secondary"
pg_formation_states() {
  pg_formation_sql "$1" "$PG_FORMATION_MONITOR" "$2" pg_auto_failover \
    "SELECT string_agg(nodename || ':' || reportedstate || '/' || goalstate, ' ' ORDER BY nodeid) FROM pgautofailover.node" \
    2>/dev/null || true
}

# pg_formation_events DIR MONITORPORT: the monitor's history of the formation, oldest first:
# each node's reported and assigned state with the monitor's reason, to read after a failure.
pg_formation_events() {
  pg_formation_sql "$1" "$PG_FORMATION_MONITOR" "$2" pg_auto_failover \
    "SELECT to_char(eventtime, 'HH24:MI:SS.MS') || ' ' || nodename || ' ' || reportedstate || '/' || goalstate
            || ' ' || reportedrepstate || ' ' || reportedlsn || ' ' || description
       FROM pgautofailover.event ORDER BY eventid"
}

# pg_formation_ready HOST PORT: waits up to a minute for a member's server.
pg_formation_ready() {
  local i
  for (( i = 0; i < 300; i++ )); do
    "$PG_BIN/pg_isready" -q -h "$1" -p "$2" && return 0
    sleep 0.2
  done
  echo "the server at $1:$2 did not start" >&2
  return 1
}

# pg_formation_wait DIR MONITORPORT PATTERN: waits up to two minutes for the states to match.
pg_formation_wait() {
  local i
  for (( i = 0; i < 600; i++ )); do
    [[ $(pg_formation_states "$1" "$2") =~ $3 ]] && return 0
    sleep 0.2
  done
  echo "the formation did not reach '$3': $(pg_formation_states "$1" "$2")" >&2
  return 1
}

# pg_formation_start DIR MONITORPORT PORT PASSWORDFILE: creates and starts the monitor and the
# two nodes in DIR (made here, owned by the cluster owner), node1 the primary; "postgres" has
# the password in PASSWORDFILE. The monitor here gives up on a silent primary within seconds
# (its defaults wait about half a minute). Logs: DIR/<member>.log.
pg_formation_start() {
  local dir=$1 mport=$2 port=$3 pwfile=$4 member
  local monitor_host=$PG_FORMATION_MONITOR
  local monitor_password replication_password
  monitor_password=m$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  replication_password=r$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  local nodes_hba="local   all         postgres                               scram-sha-256
hostssl replication pgautofailover_replicator 127.0.0.0/8  scram-sha-256
hostssl postgres    pgautofailover_replicator 127.0.0.0/8  scram-sha-256
hostssl all         pgautofailover_monitor    127.0.0.0/8  trust
hostssl all         kovo                      127.0.0.0/8  scram-sha-256
hostssl all         postgres                  127.0.0.1/32 scram-sha-256
hostssl all         postgres                  0.0.0.0/0    reject
hostssl postgres    all                       127.0.0.0/8  scram-sha-256"
  mkdir -p "$dir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Kovo test CA" -keyout "$dir/ca.key" -out "$dir/ca.crt" 2>/dev/null
  pg_formation_cert "$dir" monitor "$monitor_host"
  pg_formation_cert "$dir" nodes 127.0.0.1 127.0.0.2
  # Creating the second node copies the first as the replication user at once: its password
  # is in the password file by then, as it is in the config of each node.
  (umask 077; printf '*:*:*:postgres:%s\n*:*:pg_auto_failover:autoctl_node:%s\n*:*:*:pgautofailover_replicator:%s\n' \
    "$(sed 's/[\\:]/\\&/g' "$pwfile")" "$monitor_password" "$replication_password" >"$dir/pgpass")
  for member in monitor node1 node2; do
    mkdir -p "$dir/xdg/$member/config" "$dir/xdg/$member/data" "$dir/xdg/$member/run"
    chmod 700 "$dir/xdg/$member/run"
  done
  mkdir -m 700 "$dir/sockets" "$dir/sockets/node1" "$dir/sockets/node2"
  [ "$(id -u)" -ne 0 ] || chown -R postgres "$dir"
  pg_formation_tls() {
    echo --ssl-ca-file "$dir/ca.crt" --server-cert "$dir/$1.crt" --server-key "$dir/$1.key" --ssl-mode verify-full
  }

  # The monitor, its service, then the password of the nodes' user of it.
  pg_formation_initdb "$dir" monitor "$pwfile" "$dir/sockets" \
    "local   all              postgres                 scram-sha-256
local   pg_auto_failover autoctl_node             scram-sha-256
hostssl pg_auto_failover autoctl_node 127.0.0.0/8 scram-sha-256
hostssl all              postgres     127.0.0.0/8 scram-sha-256"
  pg_formation_member "$dir" monitor create monitor --pgctl "$PG_BIN/pg_ctl" --pgdata "$dir/monitor" \
    --pgport "$mport" --hostname "$monitor_host" --skip-pg-hba $(pg_formation_tls monitor) \
    >"$dir/monitor-create.log" 2>&1
  # pg_autoctl listens on every address unless told otherwise: here, the monitor's own only.
  echo "listen_addresses = '$monitor_host'" | pg_as_owner tee -a "$dir/monitor/postgresql.conf" >/dev/null
  pg_formation_member "$dir" monitor run --pgdata "$dir/monitor" >"$dir/monitor.log" 2>&1 &
  pg_formation_ready "$monitor_host" "$mport"
  echo "ALTER USER autoctl_node PASSWORD '$monitor_password'" |
    pg_formation_sql "$dir" "$monitor_host" "$mport" pg_auto_failover >/dev/null
  # A node counts as failed once its service has been silent for 5 s and two connection
  # attempts of 2 s have failed: a dead server refuses at once, while a busy machine (the whole
  # suite, a build beside it) can hold a live node's answer a second or two. Shorter limits had
  # the monitor count a live standby as failed (back to catching up, with synchronous
  # replication off), or even fail a live primary over, while the machine was merely loaded.
  pg_formation_sql "$dir" "$monitor_host" "$mport" pg_auto_failover \
    "ALTER SYSTEM SET pgautofailover.health_check_period = 1000" \
    "ALTER SYSTEM SET pgautofailover.health_check_timeout = 2000" \
    "ALTER SYSTEM SET pgautofailover.health_check_max_retries = 2" \
    "ALTER SYSTEM SET pgautofailover.health_check_retry_delay = 500" \
    "ALTER SYSTEM SET pgautofailover.node_considered_unhealthy_timeout = 5000" \
    "ALTER SYSTEM SET pgautofailover.primary_demote_timeout = 5000" \
    "SELECT pg_reload_conf()" >/dev/null

  # The first node with the replication password, its service, the password on it; only then
  # the second, which is made as a copy of the first.
  local monitor="postgres://autoctl_node@$monitor_host:$mport/pg_auto_failover?sslmode=verify-full&sslrootcert=$dir/ca.crt"
  pg_formation_initdb "$dir" node1 "$pwfile" "" "$nodes_hba"
  local node address
  for node in node1 node2; do
    address=127.0.0.${node#node}
    pg_formation_member "$dir" "$node" create postgres --pgctl "$PG_BIN/pg_ctl" --pgdata "$dir/$node" \
      --pghost "$address" --pgport "$port" --hostname "$address" --listen "$address" --name "$node" \
      --monitor "$monitor" --skip-pg-hba $(pg_formation_tls nodes) >"$dir/$node-create.log" 2>&1
    pg_formation_member "$dir" "$node" config set --pgdata "$dir/$node" replication.password "$replication_password" >/dev/null
    pg_formation_member "$dir" "$node" run --pgdata "$dir/$node" >"$dir/$node.log" 2>&1 &
    if [ "$node" = node1 ]; then
      pg_formation_wait "$dir" "$mport" '^node1:single/single$'
      pg_formation_ready 127.0.0.1 "$port"
      echo "ALTER USER pgautofailover_replicator PASSWORD '$replication_password'" |
        pg_formation_sql "$dir" 127.0.0.1 "$port" postgres >/dev/null
    fi
  done
  pg_formation_wait "$dir" "$mport" '^node1:primary/primary node2:secondary/secondary$'
}

# pg_formation_crash DIR NODE PORT: the node's PostgreSQL crashes (its postmaster is killed),
# while its service goes on and restarts it. Returns once the node no longer answers.
pg_formation_crash() {
  local dir=$1 node=$2 port=$3 i
  pg_as_owner kill -KILL "$(head -n 1 "$dir/$node/postmaster.pid")"
  for (( i = 0; i < 300; i++ )); do
    "$PG_BIN/pg_isready" -q -h "127.0.0.${node#node}" -p "$port" -t 1 || [ $? -ne 2 ] || return 0
    sleep 0.02
  done
  echo "$node still answers" >&2
  return 1
}

# pg_formation_switchover DIR MONITORPORT NODE: the primary steps down and its standby NODE
# takes its place, as before the primary's machine is serviced. Returns once the old primary
# serves as NODE's standby.
pg_formation_switchover() {
  local dir=$1 mport=$2 node=$3
  pg_formation_member "$dir" "$node" perform switchover --pgdata "$dir/$node" >>"$dir/switchover.log" 2>&1
  pg_formation_wait "$dir" "$mport" "(^| )$node:primary/primary( |$)"
  pg_formation_wait "$dir" "$mport" ':secondary/secondary'
}

# pg_formation_stop DIR: stops every member that still runs.
pg_formation_stop() {
  local dir=$1 member i
  for member in node2 node1 monitor; do
    [ -f "$dir/$member/postmaster.pid" ] || continue
    pg_formation_member "$dir" "$member" stop --pgdata "$dir/$member" >/dev/null 2>&1 || true
  done
  for member in node2 node1 monitor; do
    for (( i = 0; i < 100; i++ )); do
      [ -f "$dir/$member/postmaster.pid" ] || break
      sleep 0.2
    done
    [ ! -f "$dir/$member/postmaster.pid" ] || pg_stop "$dir/$member"
  done
}
