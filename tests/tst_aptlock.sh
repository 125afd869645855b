#!/usr/bin/env bash
# scripts/install-deps.sh while another package manager holds one of apt's locks: it says what
# it waits for, waits until the lock is released, and then goes on. It runs as root only
# (the locks belong to root), with a package that is installed and marked as installed by
# hand shown to it as missing, so that apt finds nothing to change.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "SKIP: apt's locks belong to root"; exit 77; }
package=
for candidate in openssl cmake lintian; do
  if apt-mark showmanual "$candidate" | grep -qx "$candidate"; then
    package=$candidate
    break
  fi
done
[ -n "$package" ] || { echo "SKIP: none of openssl, cmake, lintian is installed by hand"; exit 77; }

work=$(mktemp -d)
holder=
installer=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; [ -z "$installer" ] || kill "$installer" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
[ "\${*: -1}" != "$package" ] || { printf 'unknown ok not-installed'; exit 1; }
exec /usr/bin/dpkg-query "\$@"
STUB
chmod +x "$work/bin/dpkg-query"

# hold FILE: holds an apt lock (a write lock through fcntl, as apt takes it) in the
# background until $work/release appears (or, should the test go wrong, for its cap), and
# notes its release in $work/released.
cap=240
hold() {
  rm -f "$work/held" "$work/release" "$work/released"
  perl -MFile::FcntlLock -e '
    my ($file, $cap, $held, $release, $released) = @ARGV;
    open(my $fh, "+<", $file) or die "$file: $!";
    File::FcntlLock->new(l_type => F_WRLCK)->lock($fh, F_SETLKW) or die "lock $file";
    open(my $mark, ">", $held) and close($mark);
    for (my $waited = 0; !-e $release && $waited < $cap * 10; $waited++) { select(undef, undef, undef, 0.1) }
    close($fh);
    open($mark, ">", $released) and close($mark);' "$1" "$cap" "$work/held" "$work/release" "$work/released" &
  holder=$!
  while [ ! -e "$work/held" ]; do
    kill -0 "$holder" 2>/dev/null || fail "could not hold $1"
    sleep 0.1
  done
}

# Each lock that apt takes on the way: the package lists' (apt-get update), then dpkg's. The
# lock is given up once install-deps.sh has said that it waits for it, however long the
# script took to come that far.
for lock in /var/lib/apt/lists/lock /var/lib/dpkg/lock-frontend; do
  hold "$lock"
  case $lock in
    */lists/lock) expected="Waiting for another package manager to finish with the package lists ($lock, held by process $holder (perl))" ;;
    *) expected="Waiting for cache lock: Could not get lock $lock. It is held by process $holder (perl)" ;;
  esac
  PATH="$work/bin:$PATH" LC_ALL=C "$root/scripts/install-deps.sh" >"$work/output" 2>&1 &
  installer=$!
  while ! grep -qF "$expected" "$work/output" && kill -0 "$installer" 2>/dev/null && [ ! -e "$work/released" ]; do
    sleep 0.2
  done
  kill -0 "$installer" 2>/dev/null || fail "install-deps.sh ended while $lock was still held: $(cat "$work/output")"
  [ ! -e "$work/released" ] || fail "no word of the wait for $lock in ${cap} s: $(cat "$work/output")"
  touch "$work/release"
  status=0
  wait "$installer" || status=$?
  installer=
  output=$(cat "$work/output")
  [ "$status" -eq 0 ] || fail "install-deps.sh failed while $lock was held: $output"
  grep -qF "$expected" <<<"$output" || fail "no word of the wait for $lock: $output"
  grep -qF "Installing: $package" <<<"$output" || fail "no installation after the wait: $output"
  wait "$holder"
  holder=
done
echo "PASS"
