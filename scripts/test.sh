#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a throwaway PostgreSQL
# cluster reached through ODBC. Exits non-zero when anything fails.
# KOVO_SANITIZE=ON builds and runs the suite under AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer in its own build folder (default build-asan); the first report of
# either stops the test program, which fails the run.
# Ends with the counts of the tests that ran; a run in which no test ran fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
source "$root/scripts/pgcluster.sh"

sanitize=${KOVO_SANITIZE:-OFF}
# The sanitizer build also compiles every source on its own, without batches or precompiled
# headers, so that a source that misses an include stops it.
case "$sanitize" in
  ON) build=${KOVO_BUILD_DIR:-$root/build-asan} fast=OFF ;;
  OFF) build=${KOVO_BUILD_DIR:-$root/build} fast=ON ;;
  *) echo "KOVO_SANITIZE must be ON or OFF" >&2; exit 2 ;;
esac
# Every option the suite relies on is set here, whatever the folder held before.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DBUILD_SHARED_LIBS=ON \
  -DKOVO_SANITIZE="$sanitize" -DKOVO_UNITY_BUILD=$fast -DKOVO_PRECOMPILED_HEADERS=$fast -DKOVO_FUZZ=OFF \
  -DKOVO_WARNINGS_AS_ERRORS="${KOVO_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build "$build" -j"${KOVO_BUILD_JOBS:-$(nproc)}"

work=$(mktemp -d /tmp/kovo-test.XXXXXX)
chmod 755 "$work"
data="$work/pgdata"
tls_data="$work/pgdata-tls"
ja_data="$work/pgdata-ja"
summary=
cleanup() {
  pg_stop "$data"
  pg_stop "$tls_data"
  pg_stop "$ja_data"
  pg_formation_stop "$work/formation"
  rm -rf "$work"
  [ -z "$summary" ] || echo "$summary"
}
trap cleanup EXIT

# The passwords hold ";" and "}" on purpose: the connection string must quote them. The data
# sources name a login of the cluster that is no user of any test database and may connect to
# none ("kovo" itself is left to the tests of the older versions' shared role); the password
# of "postgres" serves the setup tool's own tests and the fixtures that build databases.
password="t$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n');}x"
role=kovo_nobody
role_password="k$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n');}y"
printf '%s\n' "$password" >"$work/pwfile"
mkdir -p "$work/sockets" "$work/odbc" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$work/pwfile" "$work/sockets"
  chown postgres "$work" # initdb creates the data folder inside
fi
pg_init "$data" "$work/pwfile" UTC
pg_reserve_port port
pg_start "$data" "$port" "$work/sockets" "$work/postgres.log" "-c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200"

# A second cluster stands for a facility's server: TLS only, with a certificate of its own.
# "other.crt" is a CA that did not sign it.
pg_self_signed_cert "$work/tls" server
pg_self_signed_cert "$work/tls" other
pg_init "$tls_data" "$work/pwfile" UTC
pg_require_tls "$tls_data" "$work/tls/server.crt" "$work/tls/server.key"
pg_reserve_port tls_port
pg_start "$tls_data" "$tls_port" "$work/sockets" "$work/postgres-tls.log" "-c fsync=off"

# A third cluster answers in Japanese, as a Debian server set up under a Japanese locale does:
# the tests of how the program judges the server's refusals run against it as well.
pg_init "$ja_data" "$work/pwfile" UTC
pg_messages_in "$ja_data" ja_JP.UTF-8
pg_reserve_port ja_port
pg_start "$ja_data" "$ja_port" "$work/sockets" "$work/postgres-ja.log" "-c fsync=off -c synchronous_commit=off -c full_page_writes=off"

# A primary, its synchronous standby and the monitor that promotes it, for the failover test:
# started for the whole suite, for a run that names the test, or with KOVO_FAILOVER=on
# (KOVO_FAILOVER=off never); it takes about a minute to build.
case "${KOVO_FAILOVER:-}" in
  on) formation=yes ;;
  off) formation=no ;;
  *) [ $# -eq 0 ] || [[ "$*" == *failover* ]] && formation=yes || formation=no ;;
esac
if [ "$formation" = yes ]; then
  pg_reserve_port monitor_port
  pg_reserve_port pair_port
  pg_formation_start "$work/formation" "$monitor_port" "$pair_port" "$work/pwfile"
  export KOVO_TEST_PAIR_DIR="$work/formation" KOVO_TEST_PAIR_PORT="$pair_port" KOVO_TEST_MONITOR_PORT="$monitor_port"
fi
rm -f "$work/pwfile"
pg_app_role "$port" "$password" "$role" "$role_password"
pg_app_role "$tls_port" "$password" "$role" "$role_password"
pg_app_role "$ja_port" "$password" "$role" "$role_password"

pg_write_odbcinst "$work/odbc"
pg_write_dsn "$work/odbc/odbc.ini" KovoTest "$port" "$role"
pg_write_dsn "$work/odbc/ja.ini" KovoJapanese "$ja_port" "$role"
cat "$work/odbc/ja.ini" >>"$work/odbc/odbc.ini"
# A data source for a cluster that a test starts and stops itself (the server going away); its
# port stays reserved for this run while nothing listens on it.
pg_reserve_port spare_port
pg_write_dsn "$work/odbc/spare.ini" KovoSpare "$spare_port"
cat "$work/odbc/spare.ini" >>"$work/odbc/odbc.ini"
# A data source of a server that is down for the whole run: its port stays reserved and nothing
# ever listens on it.
pg_reserve_port down_port
pg_write_dsn "$work/odbc/down.ini" KovoDown "$down_port" "$role"
cat "$work/odbc/down.ini" >>"$work/odbc/odbc.ini"

unset PGPASSWORD PGHOST PGPORT PGUSER PGDATABASE PGPASSFILE
export ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini"
export KOVO_TEST_DSN=KovoTest KOVO_TEST_PASSWORD="$password" KOVO_TEST_PORT="$port"
export KOVO_TEST_ROLE="$role" KOVO_TEST_ROLE_PASSWORD="$role_password"
export KOVO_TEST_TLS_PORT="$tls_port" KOVO_TEST_TLS_CA="$work/tls/server.crt"
export KOVO_TEST_OTHER_CA="$work/tls/other.crt"
export KOVO_TEST_SPARE_DSN=KovoSpare KOVO_TEST_SPARE_PORT="$spare_port" KOVO_PGCLUSTER="$root/scripts/pgcluster.sh"
# The test cluster's server log, for the tests of what the server writes there.
export KOVO_TEST_DOWN_DSN=KovoDown KOVO_TEST_SERVER_LOG="$work/postgres.log"
# The Japanese-speaking cluster, which tests/on-japanese-server.sh puts in place of the first.
export KOVO_TEST_JA_DSN=KovoJapanese KOVO_TEST_JA_PORT="$ja_port" KOVO_TEST_JA_SERVER_LOG="$work/postgres-ja.log"
export TZ=Asia/Tokyo QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" LANG=C.UTF-8

if [ "$sanitize" = ON ]; then
  # Options already set are added last, so that they win. Qt's libraries keep no frame pointers,
  # so the fast unwinder loses an allocation's callers there; the slow one keeps the frames that
  # tests/sanitizer/lsan.supp names (ten are enough for those and for finding a leak of ours).
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:fast_unwind_on_malloc=0:malloc_context_size=10${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  # Qt Test stops a test function after five minutes as hung; under the sanitizers on a busy
  # machine a long window test can take that long, so the hang guard waits fifteen.
  export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-900000}
fi

jobs=${KOVO_TEST_JOBS:-$(nproc)}
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@" 2>&1 |
  tee "$work/ctest.log" || status=$?
counts=$(grep -E '^[0-9]+% tests passed' "$work/ctest.log" | tail -n 1 || true)
summary="scripts/test.sh: ${counts:-no test ran}"
exit "$status"
