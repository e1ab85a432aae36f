#!/usr/bin/env bash
# tests/examples/examples.sh DIR XM-RENDER MODULE: runs the example programs
# of DIR on MODULE: render_wav writes the samples xm-render writes, pattern_print
# prints every row of an order, sdl_play (on SDL's disk driver) plays, seeks
# and mutes, steps the gain, the interpolation and a channel's volume at its
# keys.
set -uo pipefail
dir=$1 render=$2 module=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then echo "   ok: $what"; else echo "   FAILED: $what"; cat "$work/out"; fail=1; fi
}
check "render_wav writes a WAV" "$dir/render_wav" "$module" "$work/example.wav"
"$render" -q "$module" "$work/xm-render.wav"
check "... sample for sample what xm-render writes" \
  bash -c "cmp <(sox '$work/example.wav' -t raw -) <(sox '$work/xm-render.wav' -t raw -) &&
    [ \"\$(soxi -r '$work/example.wav') \$(soxi -e '$work/example.wav')\" = \"\$(soxi -r '$work/xm-render.wav') \$(soxi -e '$work/xm-render.wav')\" ]"
check "render_wav refuses a non-module" bash -c "! '$dir/render_wav' '$dir/render_wav' '$work/x.wav' 2>'$work/err' && grep -q 'not an XM module' '$work/err'"
check "pattern_print prints order 0" bash -c "'$dir/pattern_print' '$module' 0 >'$work/rows.txt'"
check "... a line per row, the rows it announces" bash -c \
  "rows=\$(sed -n 's/^order 0: pattern [0-9]*, \([0-9]*\) rows$/\1/p' '$work/rows.txt'); [ -n \"\$rows\" ] && [ \$(grep -cE '^[0-9A-F]{2} \|' '$work/rows.txt') = \"\$rows\" ]"
if [ -x "$dir/sdl_play" ]; then
  check "sdl_play plays 1.5 s, seeking, muting and turning down at its keys" bash -c \
    "(printf 'f\nm\n-\ni\ni\nv\n'; sleep 3) | SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$work/play.raw' timeout 20 '$dir/sdl_play' '$module' 1.5 >'$work/play.txt' 2>/dev/null"
  check "... reporting the seek, the mute and the gain" bash -c "grep -q '^f: at 10.0 s' '$work/play.txt' && grep -q 'channel 1 muted' '$work/play.txt' && grep -q '^-: .*gain -3.0 dB' '$work/play.txt'"
  check "... the interpolation and channel 1's volume" bash -c \
    "grep -q '^i: interpolation cubic' '$work/play.txt' && grep -q '^i: interpolation sinc' '$work/play.txt' && grep -q '^v: interpolation sinc, channel 1 at volume 32' '$work/play.txt'"
  check "... into the device" test -s "$work/play.raw"
fi
exit $fail
