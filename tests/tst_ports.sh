#!/usr/bin/env bash
# The port choice of scripts/pgcluster.sh: runs at the same time never get the same port, a
# port comes free when the run holding it ends, and a port that something listens on is passed
# over. Runs under scripts/test.sh, whose cluster listens on KOVO_TEST_PORT.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/pgcluster.sh"
work=$(mktemp -d)
trap 'touch "$work/stop-a" "$work/stop-b"; wait; rm -rf "$work"' EXIT
PG_PORT_LOCKS=$work/locks

fail() { echo "FAIL: $*" >&2; exit 1; }
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A run that reserves three ports, writes them to its file and holds them until told to stop.
run() {
  local name=$1 a b c
  pg_reserve_port a
  pg_reserve_port b
  pg_reserve_port c
  echo "$a $b $c" >"$work/$name.tmp"
  mv "$work/$name.tmp" "$work/$name"
  while [ ! -e "$work/stop-$name" ]; do sleep 0.05; done
}
await() { while [ ! -e "$work/$1" ]; do sleep 0.05; done; }

# Six ports on which nothing listens.
PG_PORT_COUNT=6
for PG_PORT_FIRST in $(seq 30000 6 31000); do
  quiet=yes
  for p in $(seq "$PG_PORT_FIRST" $(( PG_PORT_FIRST + 5 ))); do listening "$p" && quiet=no; done
  [ "$quiet" = yes ] && break
done
[ "$quiet" = yes ] || fail "no six quiet ports"

# Two runs at once share the six ports out between them.
run a &
pid_a=$!
run b &
await a
await b
read -ra ports <<<"$(cat "$work/a" "$work/b" | tr '\n' ' ')"
[ "${#ports[@]}" -eq 6 ] || fail "six ports expected: ${ports[*]}"
[ "$(printf '%s\n' "${ports[@]}" | sort -u | wc -l)" -eq 6 ] || fail "a port given twice: ${ports[*]}"
for p in "${ports[@]}"; do
  [ "$p" -ge "$PG_PORT_FIRST" ] && [ "$p" -lt $(( PG_PORT_FIRST + 6 )) ] || fail "port $p outside the range"
done

# A third run finds none while both hold theirs, and one of the first run's once it has ended.
if message=$( (pg_reserve_port p) 2>&1); then fail "a held port given again"; fi
[ "$message" = "no free port found in $PG_PORT_FIRST..$(( PG_PORT_FIRST + 5 ))" ] || fail "message: $message"
touch "$work/stop-a"
wait "$pid_a"
pg_reserve_port p
grep -qw "$p" "$work/a" || fail "port $p was not the ended run's: $(cat "$work/a")"

# The test cluster's port, held by no run of this lock folder, is passed over since it listens.
listening "$KOVO_TEST_PORT" || fail "the test cluster does not listen on $KOVO_TEST_PORT"
PG_PORT_FIRST=$KOVO_TEST_PORT PG_PORT_COUNT=1
if (pg_reserve_port p) 2>/dev/null; then fail "a listening port given"; fi
echo "PASS"
