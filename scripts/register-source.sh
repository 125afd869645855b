#!/usr/bin/env bash
# Registers the ODBC data source of the facility's database server on a ward PC (installed as
# kovo-register-source). The connection always uses TLS: verify-full when the server's CA
# certificate is given, else at least require. The driver writes no log (CommLog=0, Debug=0).
# The data source holds no password: the application asks for it and keeps it in the keyring.
# The programs always log in as the database user "postgres".
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: kovo-register-source --host HOST [--port PORT] [--database NAME]
                            [--ca FILE | --sslmode require] [--name DSN] [--system]

  --host HOST       the database server (name or address)
  --port PORT       its port (5432)
  --database NAME   the database that holds the schema "OVO2" (postgres)
  --ca FILE         the server's CA certificate: the server's name and certificate are checked
                    (SSLmode=verify-full); give the path where it stays, readable by the users
  --sslmode MODE    require, verify-ca or verify-full (verify-full with --ca, else require)
  --name DSN        the data source name to register (KOVO)
  --system          register it for every user of this PC (/etc/odbc.ini; needs root)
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
check "host" "$host" '^[A-Za-z0-9.:-]{1,253}$'
check "port" "$port" '^[0-9]{1,5}$'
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

entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
{
  echo "[$name]"
  echo "Driver=PostgreSQL Unicode"
  echo "Servername=$host"
  echo "Port=$port"
  echo "Database=$database"
  echo "Username=postgres"
  echo "SSLmode=$sslmode"
  [ -z "$ca" ] || echo "Pqopt=sslrootcert=$ca"
  echo "CommLog=0"
  echo "Debug=0"
} >"$entry"

# odbcinst adds to an existing entry's keys; a new registration starts from nothing.
odbcinst -u -s "$scope" -n "$name" >/dev/null 2>&1 || true
odbcinst -i -s "$scope" -f "$entry" >/dev/null
echo "Registered the data source \"$name\": postgres@$host:$port/$database, SSLmode=$sslmode."
