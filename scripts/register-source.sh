#!/usr/bin/env bash
# Registers the ODBC data source of the facility's database server on a ward PC (installed as
# kovo-register-source). The connection always uses TLS: verify-full when the server's CA
# certificate is given, else at least require. The driver writes no log (CommLog=0, Debug=0).
# The data source names no database user and holds no password: each user logs in with their
# own user ID and password, which the server checks. The setup tool logs in as "postgres".
# With verify-full, HOST must be a name or an address that the server's certificate carries in
# its subjectAltName: the server's certificate is read and checked here first, and a host it
# does not name, or whose certificate cannot be read (no answer, no TLS, no openssl), is
# refused.
# A facility with a primary server and its standby names both (--host a,b): the driver hands
# the list to libpq, which tries them in turn, checks each one's certificate against its own
# name and keeps only the one that accepts writes (target_session_attrs=read-write, which the
# driver passes on from Pqopt). The driver keeps at most 9 characters of Port: "5432" for
# every server, or two ports of up to four digits each.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: kovo-register-source --host HOST [--port PORT] [--database NAME]
                            [--ca FILE | --sslmode require] [--name DSN] [--system]

  --host HOST       the database server (name or address); with --ca, one that the server's
                    certificate names (its subjectAltName DNS or IP entries); a primary and
                    its standby as HOST1,HOST2: the programs reach whichever accepts writes
  --port PORT       its port (5432), one for all servers or PORT1,PORT2
  --database NAME   the database that holds the schema "OVO2" (postgres)
  --ca FILE         the server's CA certificate: the server's name and certificate are checked
                    (SSLmode=verify-full), first here, so the server must answer now; give the
                    path where the file stays, readable by the users
  --sslmode MODE    require, verify-ca or verify-full (verify-full with --ca, else require)
  --name DSN        the data source name to register (KOVO)
  --system          register it for every user of this PC (/etc/odbc.ini; needs root)

The data source names no database user and holds no password: each user logs in to the
application with their own user ID and password.
TEXT
}

fail() {
  echo "kovo-register-source: $*" >&2
  exit 2
}

# Values end up in an INI file and a libpq option string: a character outside these sets
# could add a line or an option.
check() {
  local what=$1 value=$2 pattern=$3
  [[ $value =~ $pattern ]] || fail "$what '$value' is not allowed"
}

name=KOVO host= port=5432 database=postgres ca= sslmode= scope=-h
while [ $# -gt 0 ]; do
  option=$1
  shift
  case $option in
    --system) scope=-l; continue ;;
    --help) usage; exit 0 ;;
    --user) fail "--user is no longer taken: the data source names no database user, as each user logs in with their own user ID and password" ;;
  esac
  [ $# -gt 0 ] || fail "$option needs a value"
  value=$1
  shift
  case $option in
    --name) name=$value ;;
    --host) host=$value ;;
    --port) port=$value ;;
    --database) database=$value ;;
    --ca) ca=$value ;;
    --sslmode) sslmode=$value ;;
    *) usage >&2; exit 2 ;;
  esac
done

[ -n "$host" ] || { usage >&2; exit 2; }
check "data source name" "$name" '^[A-Za-z0-9_-]{1,32}$'
check "host" "$host" '^[A-Za-z0-9.:-]{1,253}(,[A-Za-z0-9.:-]{1,253})*$'
check "port" "$port" '^[0-9]{1,5}(,[0-9]{1,5})*$'
IFS=, read -ra hosts <<<"$host"
IFS=, read -ra ports <<<"$port"
[ ${#ports[@]} -eq 1 ] || [ ${#ports[@]} -eq ${#hosts[@]} ] || fail "give one port for all servers or one per server"
[ ${#port} -le 9 ] || fail "the ODBC driver keeps at most 9 characters of ports: give one port for all servers"
check "database" "$database" '^[A-Za-z0-9_]{1,63}$'
if [ -n "$ca" ]; then
  [ -f "$ca" ] || fail "no CA certificate at $ca"
  ca=$(realpath -- "$ca")
  check "CA certificate path" "$ca" '^/[A-Za-z0-9._/+-]+$'
  sslmode=${sslmode:-verify-full}
fi
sslmode=${sslmode:-require}
case $sslmode in
  require) ;;
  verify-ca | verify-full) [ -n "$ca" ] || fail "--sslmode $sslmode needs --ca" ;;
  *) fail "--sslmode must be require, verify-ca or verify-full" ;;
esac

# check_certificate_names HOST PORT: refuses HOST unless the server answers with a certificate
# that names it; libpq's verify-full would refuse every login with a host its certificate does
# not name, and a host whose certificate could not be read is not known to be the server.
check_certificate_names() {
  local host=$1 port=$2 target cert names
  case $host in
    *:*) target="[$host]:$port" ;;
    *) target="$host:$port" ;;
  esac
  cert=$(timeout 15 openssl s_client -connect "$target" -starttls postgres </dev/null 2>/dev/null |
    openssl x509 2>/dev/null) || true
  [ -n "$cert" ] || fail "$target sent no certificate (the server is not running, does not offer TLS, or HOST or PORT is wrong), so its names could not be checked: register once it answers"
  if [[ $host =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ || $host == *:* ]]; then
    openssl x509 -noout -checkip "$host" <<<"$cert" | grep -q ' does match ' && return 0
  else
    openssl x509 -noout -checkhost "$host" <<<"$cert" | grep -q ' does match ' && return 0
  fi
  names=$(openssl x509 -noout -ext subjectAltName <<<"$cert" 2>/dev/null | sed -n '2,$p' | tr -s ' ' | sed 's/^ //')
  fail "the server's certificate at $target names ${names:-nothing in subjectAltName}, not \"$host\": give --host as one of those, or make the server a certificate that names it"
}
if [ "$sslmode" = verify-full ]; then
  command -v openssl >/dev/null || fail "openssl is not installed, so the server's certificate cannot be checked: install the package openssl"
  for i in "${!hosts[@]}"; do
    check_certificate_names "${hosts[$i]}" "${ports[$i]:-${ports[0]}}"
  done
fi

entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
{
  echo "[$name]"
  echo "Driver=PostgreSQL Unicode"
  echo "Servername=$host"
  echo "Port=$port"
  echo "Database=$database"
  echo "SSLmode=$sslmode"
  options=()
  [ -z "$ca" ] || options+=("sslrootcert=$ca")
  [ ${#hosts[@]} -eq 1 ] || options+=(target_session_attrs=read-write)
  [ ${#options[@]} -eq 0 ] || echo "Pqopt=${options[*]}"
  echo "CommLog=0"
  echo "Debug=0"
} >"$entry"

# odbcinst adds to an existing entry's keys; a new registration starts from nothing.
odbcinst -u -s "$scope" -n "$name" >/dev/null 2>&1 || true
odbcinst -i -s "$scope" -f "$entry" >/dev/null
echo "Registered the data source \"$name\": $host:$port/$database, SSLmode=$sslmode."
