#!/usr/bin/env bash
# The golden frames of seed 42 (tests/shell/golden_frames.inc, which the
# timeline suite checks in the test builds) from this build's capture tool:
# the builds without test suites (Release, the package) compute the same
# pictures.
#   golden_frames.sh CAPTURE GOLDEN_INC
set -u
capture=$1
golden=$2
expected=$(sed -nE 's/^\{([0-9]+), 0x([0-9a-f]+)ull\},$/\1 \2/p' "$golden" |
           while read -r frame hash; do printf 'frame-%06d %016x\n' "$frame" "0x$hash"; done)
[ -n "$expected" ] || { echo "FAIL: no golden frames in $golden"; exit 1; }
frames=$(cut -d' ' -f1 <<<"$expected" | sed 's/frame-0*//; s/^$/0/' | paste -sd,)
actual=$("$capture" --seed 42 --frames "$frames" --hash) || { echo "FAIL: $capture failed"; exit 1; }
if [ "$actual" != "$expected" ]; then
  echo "FAIL: frames that differ from the golden hashes:"
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]'
  exit 1
fi
echo "$(wc -l <<<"$actual") golden frames of seed 42 equal"
