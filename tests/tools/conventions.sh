#!/usr/bin/env bash
# Every program follows one argument convention: --help prints the usage on
# standard output with exit 0 (and fails when that output is lost),
# --version prints "NAME VERSION", an unknown option or a missing value is
# a usage error (exit 2) whose message names the option.
#   conventions.sh VERSION PROGRAM...
set -u
version=$1
shift
fail=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  "$@" || { echo "FAIL: $what"; fail=1; }
}
for program in "$@"; do
  name=$(basename "$program" .exe)
  out=$("$program" --help 2>/tmp/conventions-err.$$); code=$?
  check "$name --help exits 0 (got $code)" test "$code" = 0
  check "$name --help prints its usage on stdout" grep -q "^Usage: $name" <<<"$out"
  check "$name --help writes nothing to stderr" test ! -s /tmp/conventions-err.$$
  check "$name --help lists -q" grep -qE -- '-q(,| )' <<<"$out"
  "$program" --help >/dev/full 2>/dev/null; code=$?
  check "$name --help into a full device exits 1 (got $code)" test "$code" = 1
  out=$("$program" --version 2>&1); code=$?
  check "$name --version prints \"$name $version\" (got \"$out\", $code)" \
    test "$out" = "$name $version" -a "$code" = 0
  err=$("$program" --no-such-option 2>&1 >/dev/null); code=$?
  check "$name --no-such-option exits 2 (got $code)" test "$code" = 2
  check "$name names the unknown option (got \"$err\")" grep -q -- "--no-such-option" <<<"$err"
done
# A missing value names its option, for each program that takes values.
while IFS='|' read -r name arguments option; do
  for program in "$@"; do
    [ "$(basename "$program" .exe)" = "$name" ] || continue
    # shellcheck disable=SC2086
    err=$("$program" $arguments 2>&1 >/dev/null); code=$?
    check "$name $arguments exits 2 (got $code)" test "$code" = 2
    check "$name $arguments names $option (got \"$err\")" grep -q -- "$option" <<<"$err"
  done
done <<'CASES'
molten-glass-capture|--seed 1 --frames|--frames
molten-glass-capture|--seed=1 --frames=0 --scale|--scale
effect-preview|dot-cube --seed 1 --out /tmp --frames|--frames
xm-render|in.xm out.wav --loops|--loops
xm-render|in.xm out.wav --volume=|--volume
xm-play|in.xm --volume 99|--volume
xm-play|in.xm --volume=|--volume
molten-glass-capture|--seed 1 --frames 0-9 --audio -|--audio
xm-play|in.xm --start-order|--start-order
CASES
rm -f /tmp/conventions-err.$$
# -q is accepted by every program, and silences what is not an error.
source_root=$(cd "$(dirname "$0")/../.." && pwd)
quietDir=$(mktemp -d)
while IFS='|' read -r name arguments want; do
  for program in "$@"; do
    [ "$(basename "$program" .exe)" = "$name" ] || continue
    # shellcheck disable=SC2086
    err=$(cd "$quietDir" && env -u DISPLAY -u WAYLAND_DISPLAY "$program" -q $arguments 2>&1 >/dev/null); code=$?
    check "$name -q $arguments exits $want (got $code: $err)" test "$code" = "$want"
    [ "$want" = 0 ] && check "$name -q says nothing (got \"$err\")" test -z "$err"
  done
done <<CASES
effect-preview|dot-cube --seed 1 --frames 0 --out pictures|0
text-preview|texts|0
font-gen|$source_root/assets/font.txt font.png|0
compose|$source_root/assets/music.score .|0
xm-render|$source_root/assets/music.xm x.wav --seconds 1|0
xm-info|$source_root/assets/music.xm|0
molten-glass-capture|--seed 1 --frames 0 --hash|0
molten-glass||1
CASES
rm -rf "$quietDir"
# Output folders are created when missing (text-preview used to refuse).
for program in "$@"; do
  [ "$(basename "$program" .exe)" = text-preview ] || continue
  folder=$(mktemp -d)
  check "text-preview creates its output folder" "$program" "$folder/new/deeper"
  check "... and draws into it" test -s "$folder/new/deeper/font-atlas.png"
  rm -rf "$folder"
done
# "-" reads standard input, as the file it stands for (the module tools'
# own checks are in input_and_output.sh).
while IFS='|' read -r name input arguments made; do
  for program in "$@"; do
    [ "$(basename "$program" .exe)" = "$name" ] || continue
    folder=$(mktemp -d)
    # shellcheck disable=SC2086
    check "$name - reads $input from standard input" \
      bash -c "cd '$folder' && '$program' -q - $arguments <'$source_root/$input' && cmp -s $made '$source_root/assets/$made'"
    rm -rf "$folder"
  done
done <<CASES
font-gen|assets/font.txt|font.png|font.png
compose|assets/music.score|.|music.xm
CASES
exit $fail
