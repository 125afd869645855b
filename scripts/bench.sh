#!/usr/bin/env bash
# Builds a Release tree, starts a throwaway PostgreSQL cluster, fills it with the data
# generator and runs the benchmark. Arguments go to the generator (e.g. --cases 5000);
# KOVO_BENCH_ARGS holds the benchmark's own (e.g. "--month 2025-03-01 --runs 1").
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/pgcluster.sh"

build=${KOVO_BENCH_BUILD_DIR:-$root/build-release}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${KOVO_BENCH_JOBS:-3}" --target kovo-benchgen kovo-bench

work=$(mktemp -d /tmp/kovo-bench.XXXXXX)
chmod 755 "$work"
data="$work/pgdata"
cleanup() {
  pg_stop "$data"
  rm -rf "$work"
}
trap cleanup EXIT

password="b$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
printf '%s\n' "$password" >"$work/pwfile"
mkdir -p "$work/sockets" "$work/odbc"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$work/pwfile" "$work/sockets" "$work"
fi
pg_init "$data" "$work/pwfile" UTC
rm -f "$work/pwfile"
pg_reserve_port port
# pg_stat_statements counts every statement the server runs, the driver's own included.
pg_start "$data" "$port" "$work/sockets" "$work/postgres.log" \
  "-c fsync=off -c synchronous_commit=off -c full_page_writes=off -c shared_buffers=256MB -c shared_preload_libraries=pg_stat_statements"

pg_write_odbcinst "$work/odbc"
pg_write_dsn "$work/odbc/odbc.ini" KovoBench "$port"
# The program's own start logs in through a data source of the benchmark's database.
pg_write_dsn "$work/odbc/start.ini" KovoBenchStart "$port"
sed 's/^Database=postgres$/Database=kovo_bench/' "$work/odbc/start.ini" >>"$work/odbc/odbc.ini"
unset PGPASSWORD PGHOST PGPORT PGUSER PGDATABASE PGPASSFILE
export ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini" TZ=Asia/Tokyo LANG=C.UTF-8
export KOVO_BENCH_DSN=KovoBench KOVO_BENCH_PASSWORD="$password" KOVO_BENCH_DATABASE=kovo_bench
export KOVO_BENCH_START_DSN=KovoBenchStart

"$build/bench/kovo-benchgen" "$@"
# shellcheck disable=SC2086
"$build/bench/kovo-bench" ${KOVO_BENCH_ARGS:-}
