#!/usr/bin/env bash
# scripts/setup leaves the system's apt configuration alone: with a fake
# apt-get, dpkg and sudo on PATH and a copy of an apt folder (MG_APT_ETC),
# no profile means `run`; the deb-src entries and their lists go into an
# apt configuration of our own beside the source cache, which
# cmake/DebianSource.cmake's `apt-get source` then takes; nothing under
# the system's folder changes but an earlier setup's own files, removed.
#   setup.sh SOURCE_ROOT
set -u
root=$(cd "$1" && pwd)
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}

# Stand-ins: every call is logged with the apt configuration it was given;
# no package is installed; `apt-get source P` unpacks an empty P-1.0.
mkdir -p "$work/bin"
for tool in apt-get sudo dpkg dpkg-query; do
  cat >"$work/bin/$tool" <<'FAKE'
#!/usr/bin/env bash
name=$(basename "$0")
echo "$name APT_CONFIG=${APT_CONFIG:-} $*" >>"$MG_FAKE_LOG"
case $name in
  sudo) exec "$@" ;;
  dpkg-query) exit 1 ;;
  dpkg) exit 0 ;;
  apt-get) [ "$1" = source ] && mkdir -p "${3%%=*}-1.0"; exit 0 ;;
esac
FAKE
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH" MG_FAKE_LOG="$work/log"

# A Debian 12 apt folder: one deb822 file and a one-line list.
make_etc() {
  mkdir -p "$1/sources.list.d"
  cat >"$1/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  echo 'deb http://deb.debian.org/debian-security bookworm-security main' >"$1/sources.list"
}
make_etc "$work/etc"
cp -R "$work/etc" "$work/etc.before"
cache=$work/cache
export MG_APT_ETC=$work/etc MG_SOURCE_CACHE=$cache

: >"$work/log"
check "scripts/setup runs" bash "$root/scripts/setup"
check "... the system's apt folder unchanged" diff -r "$work/etc.before" "$work/etc"
installed=$(sed -n 's/^apt-get APT_CONFIG= install -y -q --no-install-recommends //p' "$work/log")
check "... no profile installs the run profile" test "$installed" = "$(bash "$root/scripts/setup" --list run | tr '\n' ' ' | sed 's/ $//')"
check "... and not the test profile" bash -c "! grep -q xmp '$work/log'"
check "... its own deb-src list beside the cache (deb822)" \
  grep -qx 'Types: deb-src' "$cache/apt/sources.list.d/debian.sources"
check "... (one-line)" grep -qx 'deb-src http://deb.debian.org/debian-security bookworm-security main' "$cache/apt/sources.list"
check "... with its own lists and sources" bash -c "
  grep -qx 'Dir::Etc::SourceList \"$cache/apt/sources.list\";' '$cache/apt/apt.conf' &&
  grep -qx 'Dir::Etc::SourceParts \"$cache/apt/sources.list.d\";' '$cache/apt/apt.conf' &&
  grep -qx 'Dir::State::Lists \"$cache/apt/lists\";' '$cache/apt/apt.conf'"
check "... fetched through that configuration" grep -qx "apt-get APT_CONFIG=$cache/apt/apt.conf update -q" "$work/log"
check "... and the packages through the system's" grep -q "^apt-get APT_CONFIG= install " "$work/log"

# The configure's fetch of a source package takes that configuration.
cat >"$work/fetch.cmake" <<CMAKE
set(MG_SOURCE_CACHE "$cache")
include("$root/cmake/DebianSource.cmake")
mg_debian_source(musl "" dir)
message(STATUS "unpacked: \${dir}")
CMAKE
: >"$work/log"
check "mg_debian_source fetches into the cache" bash -c "cmake -P '$work/fetch.cmake' | grep -q 'unpacked: $cache/musl/current/musl-1.0'"
check "... through the cache's apt configuration" grep -qx "apt-get APT_CONFIG=$cache/apt/apt.conf source -q musl" "$work/log"

# Once set up, nothing to fetch again.
touch "$cache/apt/lists/deb.debian.org_debian_dists_bookworm_main_source_Sources"
: >"$work/log"
bash "$root/scripts/setup" >/dev/null 2>&1
check "a second run fetches no source lists again" bash -c "! grep -q 'APT_CONFIG=$cache' '$work/log'"

# An earlier setup's entries in the system's folder are taken back, and
# only they.
sed 's/^Types: deb$/Types: deb-src/' "$work/etc/sources.list.d/debian.sources" >"$work/etc/sources.list.d/mg-src-debian.sources"
echo 'deb-src http://deb.debian.org/debian-security bookworm-security main' >"$work/etc/sources.list.d/mg-src.list"
check "a later run" bash "$root/scripts/setup"
check "... removes the earlier setup's mg-src files and nothing else" diff -r "$work/etc.before" "$work/etc"
check "... and mirrors none of them" test ! -e "$cache/apt/sources.list.d/mg-src-debian.sources"

check "an unknown profile is a usage error" bash -c "bash '$root/scripts/setup' nonsense 2>/dev/null; [ \$? = 2 ]"
exit $fail
