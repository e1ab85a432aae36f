#!/usr/bin/env bash
# The module tools as a user meets them: xm-render never overwrites its
# input, writes "-" to standard output, refuses a duration of no frame,
# warns about a file without the module ID text, reads a pipe, refuses a
# folder and a file that is no module, removes what a full disk
# cut short, and mutes, solos and starts at an order; xm-info tells the
# length, tracker and instrument names and lists only instruments with
# samples; xm-play with ended input plays on without spinning, prints
# plain lines when not on a terminal and fits its status line to one.
#   module_tools.sh XM_RENDER XM_INFO XM_PLAY MODULE NOT_A_MODULE
set -u
render=$1 info=$2 play=$3 module=$4 notModule=$5
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}
exits() {  # exits CODE COMMAND...: runs it (stdout and stderr to files)
  local want=$1
  shift
  "$@" >out 2>err
  local code=$?
  [ "$code" = "$want" ] || { echo "  exit $code, not $want: $* ($(head -c 300 err))"; return 1; }
}
zeros() { [ -z "$(tail -c +45 "$1" | tr -d '\0' | head -c 1)" ]; }
frames() { echo $((($(stat -c %s "$1") - 44) / 4)); }

# --- xm-render ---
cp "$module" song.xm
check "the module as its own output is refused" exits 2 "$render" song.xm song.xm
check "... also spelt differently" exits 2 "$render" song.xm ./../"$(basename "$work")"/song.xm
check "... and left as it was" cmp -s song.xm "$module"
check "a file that is the module by a link is refused" \
  bash -c "ln -s song.xm link.wav && ! '$render' song.xm link.wav 2>/dev/null && cmp -s song.xm '$module'"
check "renders to a file" exits 0 "$render" song.xm full.wav
check "'-' writes the WAV to standard output" bash -c "'$render' song.xm - >stdout.wav 2>/dev/null && cmp -s stdout.wav full.wav"
check "'-' creates no file named '-'" test ! -e ./-
check "'-' into a pipe is a WAV sox reads" bash -c "'$render' song.xm - 2>/dev/null | sox -t wav - -n stat 2>&1 | grep -q 'Length (seconds):     30.72'"
check "--seconds 1e-9 (no whole frame) is a usage error" exits 2 "$render" song.xm tiny.wav --seconds 1e-9
check "... and writes nothing" test ! -e tiny.wav
# The module with its ID text overwritten: loads, with a warning.
cp "$module" unlabelled.xm
printf 'Not a module ID: ' | dd of=unlabelled.xm conv=notrunc status=none
check "a file without the ID text renders with a warning" exits 0 "$render" unlabelled.xm x.wav --seconds 0.1
check "... naming the missing ID text" grep -q 'ID text "Extended Module: "' err
check "a full device is a failure" exits 1 "$render" song.xm /dev/full
check "... with the reason" grep -q "No space left on device" err
check "... and /dev/full is still there" test -c /dev/full
# A disk that fills up after a few blocks (a file size limit, its signal
# ignored so that write fails with EFBIG as on a full disk).
check "a disk full after 40 KB is a failure" bash -c "ulimit -f 40; trap '' XFSZ; '$render' song.xm cut.wav 2>/dev/null; [ \$? = 1 ]"
check "... and the cut WAV is removed" test ! -e cut.wav
check "--solo 1 equals --mute 2-8" bash -c "'$render' song.xm solo.wav --solo 1 -q && '$render' song.xm mute.wav --mute 2-8 -q && cmp -s solo.wav mute.wav"
check "--solo 1 is not the whole song" bash -c "! cmp -s solo.wav full.wav"
check "--mute of every channel keeps the length and is silent" \
  bash -c "'$render' song.xm silent.wav --mute=1-8 -q && [ \$(stat -c %s silent.wav) = \$(stat -c %s full.wav) ]"
check "... silent" zeros silent.wav
check "--mute 9 of 8 channels is a usage error" exits 2 "$render" song.xm x.wav --mute 9
check "--start-order 2 plays orders 2 and 3 once (half the song)" \
  bash -c "'$render' song.xm half.wav --start-order 2 -q && [ \$(( ($(frames full.wav)) / 2 )) = \$(( (\$(stat -c %s half.wav) - 44) / 4 )) ]"
check "--start-order 4 of 4 orders is a usage error" exits 2 "$render" song.xm x.wav --start-order 4
check "--info with '-' is a usage error" exits 2 "$render" song.xm - --info
check "--info to a full device is a failure" bash -c "'$render' song.xm --info >/dev/full 2>/dev/null; [ \$? = 1 ]"

# --- xm-info ---
check "xm-info describes the module" exits 0 "$info" song.xm
check "... with its length" grep -qx "length: 0:30.72 (1474560 frames at 48000 Hz, once)" out
check "... its tracker" grep -qx 'tracker: "MilkyTracker"' out
check "... the instrument names" grep -q '^  instrument 2 "lead": 1 sample' out
check "... and not the 125 empty instruments" bash -c "! grep -q 'no samples\|instrument 4' out && grep -q '125 without samples' out"
check "a module through a pipe renders the same" \
  bash -c "cat song.xm | '$render' /dev/stdin piped.wav -q && cmp -s piped.wav full.wav"
check "a folder is refused as a folder" exits 1 "$render" . x.wav
check "... saying so" grep -q 'is a directory' err
check "a file that is no module is refused" exits 1 "$render" "$notModule" x.wav
check "... as not an XM module" grep -q 'not an XM module' err
check "xm-info reads a module through a pipe" bash -c "cat song.xm | '$info' /dev/stdin >piped.txt 2>piped.err"
check "... as from the file, with no warning" bash -c "grep -qx 'tracker: \"MilkyTracker\"' piped.txt && ! grep -q 'ID text' piped.err"
check "xm-info warns about a missing ID text" exits 0 "$info" unlabelled.xm
check "... on stderr" grep -q 'ID text' err
check "xm-info to a full device is a failure" bash -c "'$info' song.xm >/dev/full 2>/dev/null; [ \$? = 1 ]"
check "xm-info of a missing file is a failure" exits 1 "$info" no-such.xm

# --- xm-play (SDL's disk audio driver stands in for the sound card) ---
if [ -x "$play" ]; then
  export SDL_AUDIODRIVER=disk
  # Orders 3 ... 3 of the song: 7.68 s. Both runs at once.
  (
    TIMEFORMAT='%U %S'
    time (SDL_DISKAUDIOFILE=plain.raw timeout 30 "$play" song.xm --once --start-order 3 \
      </dev/null >plain.out 2>plain.err)
  ) 2>plain.cpu &
  plainPid=$!
  SDL_DISKAUDIOFILE=tty.raw timeout 30 script -qec "stty cols 80 rows 24; '$play' song.xm --once --start-order 3" tty.out \
    </dev/null >/dev/null 2>&1 &
  ttyPid=$!
  wait $plainPid; plainCode=$?
  wait $ttyPid; ttyCode=$?
  check "xm-play with input at its end plays to the song's end (exit $plainCode)" test "$plainCode" = 0
  read -r user system <plain.cpu
  echo "  CPU: user $user s, system $system s for 7.7 s of music"
  check "... without spinning (under 1.5 s of CPU)" awk -v u="$user" -v s="$system" 'BEGIN { exit !(u + s < 1.5) }'
  check "... writing a plain log, no refreshing line" bash -c "[ \$(stat -c %s plain.out) -lt 2000 ] && ! grep -q \$'[\r\e]' plain.out"
  check "... that names the untitled song by its file, at the song's time" grep -q "^song.xm: order 3/4 at 0:23.0 of 0:30.7" plain.out
  check "xm-play on a terminal (exit $ttyCode)" test "$ttyCode" = 0
  tr '\r' '\n' <tty.out | sed "s/\x1b\\[2K//g" | grep "  order " >tty.lines
  widest=$(awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }' tty.lines)
  check "... keeps its status line within 80 columns (widest $widest)" test "$widest" -gt 40 -a "$widest" -lt 80
  check "... with the song's length beside its time" grep -q "0:2[3-9].[0-9] / 0:30.7" tty.lines
  check "... and one meter cell per channel (8)" grep -qE '\[[] .:=+*#-]{8}\]' tty.lines
fi
exit $fail
