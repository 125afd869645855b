#!/usr/bin/env bash
# Builds the Debian package of both programs (Release) in build-release/ and checks it as
# installed into a scratch root: its files, its dependencies, the desktop entries and the
# metainfo, and with Debian's package checker lintian, which must find no error or warning.
# Prints the package's path. Exits non-zero when a check fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

build=${KOVO_PACKAGE_DIR:-$root/build-release}
cache=()
! command -v ccache >/dev/null || cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF \
  -DKOVO_WARNINGS_AS_ERRORS="${KOVO_WARNINGS_AS_ERRORS:-OFF}" "${cache[@]}" >/dev/null
cmake --build "$build" -j"${KOVO_BUILD_JOBS:-$(nproc)}"
rm -f "$build"/kovo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/kovo_*.deb)
id=$(sed -n 's/^KOVO_APP_ID:STRING=//p' "$build/CMakeCache.txt")

scratch=$(mktemp -d /tmp/kovo-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "package check: $*" >&2
  failed=1
}

dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"
for file in usr/bin/prjKovo usr/bin/prjKovoUpd usr/bin/kovo-register-source \
  "usr/share/applications/$id.desktop" "usr/share/applications/$id.setup.desktop" \
  "usr/share/metainfo/$id.metainfo.xml" "usr/share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -f "$scratch/root/$file" ] || fail "missing /$file"
done

# Programs only: nothing outside /usr, no configuration files or install scripts that would
# stay behind or touch the users' files, nothing writable by others.
outside=$(dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
extra=$(ls "$scratch/control" | grep -v -x -e control -e md5sums || true)
[ -z "$extra" ] || fail "unexpected control files: $extra"
loose=$(find "$scratch/root" \( -perm -o+w -o -perm -u+s -o -perm -g+s \) ! -type l)
[ -z "$loose" ] || fail "writable by others or set-id: $loose"

# Run-time libraries, the ODBC driver and what the programs and scripts run, not the tool chain.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in odbc-postgresql libqt6sql6-odbc libqt6widgets6 libsodium23 odbcinst openssl postgresql-client; do
  grep -qw "$needed" <<<"$depends" || fail "does not depend on $needed: $depends"
done
# A ward PC keeps no secret: nothing that brings a keyring daemon along.
recommends=$(dpkg-deb -f "$deb" Recommends)
if grep -qiE 'keychain|keyring|libsecret|kwallet' <<<"$depends $recommends"; then
  fail "pulls in a keyring: $depends; $recommends"
fi
if grep -qE '(^|[ ,])(g\+\+|gcc|cmake|ninja-build|[a-z0-9.+-]*-dev)([ ,(]|$)' <<<"$depends"; then
  fail "depends on build tools: $depends"
fi
for program in prjKovo prjKovoUpd; do
  if ldd "$scratch/root/usr/bin/$program" | grep -q 'not found'; then
    fail "$program misses libraries"
  fi
done

desktop-file-validate "$scratch/root/usr/share/applications/$id.desktop" \
  "$scratch/root/usr/share/applications/$id.setup.desktop" || fail "desktop entries do not validate"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "metainfo does not validate"
# Debian's own checks (policy, hardening, manual pages, ...): it prints what it finds.
lintian --fail-on error,warning "$deb" ||
  fail "lintian finds errors or warnings"

[ "$failed" -eq 0 ] || exit 1
echo "Package: $deb"
