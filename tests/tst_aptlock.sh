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
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
[ "\${*: -1}" != "$package" ] || { printf 'unknown ok not-installed'; exit 1; }
exec /usr/bin/dpkg-query "\$@"
STUB
chmod +x "$work/bin/dpkg-query"

# hold FILE SECONDS: holds an apt lock (a write lock through fcntl, as apt takes it) in the
# background for SECONDS, and notes its release in $work/released.
hold() {
  rm -f "$work/held" "$work/released"
  perl -MFile::FcntlLock -e '
    my ($file, $seconds, $held, $released) = @ARGV;
    open(my $fh, "+<", $file) or die "$file: $!";
    File::FcntlLock->new(l_type => F_WRLCK)->lock($fh, F_SETLKW) or die "lock $file";
    open(my $mark, ">", $held) and close($mark);
    sleep $seconds;
    close($fh);
    open($mark, ">", $released) and close($mark);' "$1" "$2" "$work/held" "$work/released" &
  holder=$!
  while [ ! -e "$work/held" ]; do
    kill -0 "$holder" 2>/dev/null || fail "could not hold $1"
    sleep 0.1
  done
}

# Each lock that apt takes on the way: the package lists' (apt-get update), then dpkg's.
for lock in /var/lib/apt/lists/lock /var/lib/dpkg/lock-frontend; do
  hold "$lock" 4
  output=$(PATH="$work/bin:$PATH" LC_ALL=C "$root/scripts/install-deps.sh" 2>&1) ||
    fail "install-deps.sh failed while $lock was held: $output"
  [ -e "$work/released" ] || fail "install-deps.sh ended while $lock was still held: $output"
  case $lock in
    */lists/lock) expected="Waiting for another package manager to finish with the package lists ($lock, held by process $holder (perl))" ;;
    *) expected="Waiting for cache lock: Could not get lock $lock. It is held by process $holder (perl)" ;;
  esac
  grep -qF "$expected" <<<"$output" || fail "no word of the wait for $lock: $output"
  grep -qF "Installing: $package" <<<"$output" || fail "no installation after the wait: $output"
  wait "$holder"
  holder=
done
echo "PASS"
