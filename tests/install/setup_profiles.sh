#!/usr/bin/env bash
# tests/install/setup_profiles.sh: scripts/setup's profiles as listed by
# --list (which installs nothing): the run profile builds and runs the show
# and the tools and brings no cross tool chain, browser, emulator or test
# framework; the test profile holds the run profile and the test tools.
set -uo pipefail
cd "$(dirname "$0")/../.."
fail=0
bad() { echo "FAILED: $*"; fail=1; }

run=$(scripts/setup --list run) || bad "--list run exited with $?"
web=$(scripts/setup --list web) || bad "--list web exited with $?"
test=$(scripts/setup --list test) || bad "--list test exited with $?"
echo "run profile: $(echo $run)"

for p in cmake ninja-build g++ pkg-config libsdl2-dev liblz4-dev libstb-dev libcli11-dev libxxhash-dev dpkg-dev; do
  grep -qx "$p" <<<"$run" || bad "the run profile lacks $p"
done
# Cross tool chains, emulators, browsers, test frameworks and peers stay out.
unwanted=$(grep -E 'mingw|wine|:i386|emscripten|chromium|firefox|clang|qemu|xvfb|gtest|gmock|benchmark|xmp|openmpt|lintian' <<<"$run")
[ -z "$unwanted" ] && echo "run profile: no cross tool chain, emulator, browser or test tool" ||
  bad "the run profile holds $(echo $unwanted)"
for p in $run emscripten python3; do grep -qx "$p" <<<"$web" || bad "the web profile lacks $p"; done
for p in $web wine32:i386 g++-mingw-w64-i686 chromium libgtest-dev xmp openmpt123 lintian; do
  grep -qx "$p" <<<"$test" || bad "the test profile lacks $p"
done
[ "$(sort <<<"$test" | uniq -d)" = "" ] || bad "the test profile lists a package twice"

# Usage errors: exit 2, nothing installed.
for args in "--list" "--list nonsense" "nonsense" "--list run test"; do
  # shellcheck disable=SC2086
  scripts/setup $args >/dev/null 2>&1
  code=$?
  [ $code -eq 2 ] || bad "scripts/setup $args exited with $code, not 2"
done
[ $fail -eq 0 ] && echo "setup profiles: passed"
exit $fail
