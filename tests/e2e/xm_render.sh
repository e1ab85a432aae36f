#!/usr/bin/env bash
# xm-render end to end: its one-line errors, and a real module rendered to a
# WAV file of the song's length.
#   xm_render.sh XM_RENDER WORKDIR MODULES_DIR
set -uo pipefail
tool=$1
work=$2
modules=$3
mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# expect_error ARGS... -- TEXT: exit code 1 and one stderr line holding TEXT.
expect_error() {
  local args=() text
  while [ "$1" != "--" ]; do args+=("$1"); shift; done
  text=$2
  "$tool" "${args[@]}" >/dev/null 2>"$work/err"
  local rc=$?
  [ $rc -eq 1 ] || fail "${args[*]}: exit code $rc, wanted 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "${args[*]}: not one line: $(cat "$work/err")"
  grep -q "$text" "$work/err" || fail "${args[*]}: no '$text' in: $(cat "$work/err")"
}

head -c 400 /dev/zero >"$work/zeros.xm"  # song length 0: rejected
expect_error "$work/missing.xm" "$work/out.wav" -- "cannot read"
expect_error "$work/zeros.xm" "$work/out.wav" -- "module rejected"
[ -e "$work/out.wav" ] && fail "a rejected module left an output file"
expect_error "$modules/vodovod__walk.xm" "$work/no/such/dir/out.wav" -- "cannot write"
"$tool" "$modules/vodovod__walk.xm" "$work/out.wav" --volume 99 >/dev/null 2>&1
[ $? -eq 2 ] || fail "--volume 99 accepted"

# Four orders of 64 rows at speed 6 and 125 BPM: 256 x 6 x 960 frames.
"$tool" "$modules/vodovod__walk.xm" "$work/walk.wav" 2>"$work/err" || fail "render: $(cat "$work/err")"
frames=$(( ($(stat -c %s "$work/walk.wav") - 44) / 4 ))
[ "$frames" -eq $((256 * 6 * 960)) ] || fail "walk.wav holds $frames frames"
if command -v soxi >/dev/null; then
  [ "$(soxi -r "$work/walk.wav")" = 48000 ] || fail "rate $(soxi -r "$work/walk.wav")"
  [ "$(soxi -c "$work/walk.wav")" = 2 ] || fail "channels $(soxi -c "$work/walk.wav")"
  [ "$(soxi -s "$work/walk.wav")" = $((256 * 6 * 960)) ] || fail "soxi length"
fi
# Two passes: the second starts at the restart position (order 0).
"$tool" "$modules/vodovod__walk.xm" "$work/walk2.wav" --loops 2 2>/dev/null
frames2=$(( ($(stat -c %s "$work/walk2.wav") - 44) / 4 ))
[ "$frames2" -eq $((2 * frames)) ] || fail "two passes hold $frames2 frames"
# A duration cuts exactly.
"$tool" "$modules/vodovod__walk.xm" "$work/short.wav" --seconds 1.5 2>/dev/null
[ $(( ($(stat -c %s "$work/short.wav") - 44) / 4 )) -eq 72000 ] || fail "--seconds 1.5"

[ $failed -eq 0 ] && echo "xm-render checks passed"
exit $failed
