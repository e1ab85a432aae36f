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
zeros() { [ -z "$(sox "$1" -t raw - | tr -d '\0' | head -c 1)" ]; }
frames() { soxi -s "$1"; }

# --- xm-render ---
cp "$module" song.xm
check "the module as its own output is refused" exits 2 "$render" song.xm song.xm
check "... naming both" grep -q '"song.xm" and "song.xm" are one file' err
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
check "a module with nothing odd renders without one" bash -c "! '$render' -q song.xm w.wav --seconds 0.1 2>&1 | grep -q warning"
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
  bash -c "'$render' song.xm half.wav --start-order 2 -q && [ \$(( ($(frames full.wav)) / 2 )) = \$(soxi -s half.wav) ]"
check "--start-order 4 of 4 orders is a usage error" exits 2 "$render" song.xm x.wav --start-order 4
# Output kinds by name, rates and sample formats.
check "a .flac name writes FLAC" bash -c "'$render' song.xm out.flac -q && [ \"\$(soxi -t out.flac)\" = flac ]"
check "... with the WAV's samples" bash -c "sox out.flac -t raw flac.raw && sox full.wav -t raw - | cmp -s - flac.raw"
check "a .ogg name writes Ogg Vorbis, a .OPUS name Ogg Opus, the song's length each" \
  bash -c "'$render' song.xm out.ogg -q && '$render' song.xm out.OPUS -q &&
    [ \"\$(ffprobe -v error -show_entries stream=codec_name,duration -of csv=p=0 out.ogg)\" = vorbis,30.720000 ] &&
    [ \"\$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 out.OPUS)\" = opus ]"
check "an unknown extension is a usage error" exits 2 "$render" song.xm out.aiff
check "... that lists the known ones" grep -q '\.wav, \.flac, \.ogg (Ogg Vorbis), \.opus (Ogg Opus), \.mp3' err
check "... and writes nothing" test ! -e out.aiff
check "Opus at 44100 Hz is a usage error" exits 2 "$render" song.xm x.opus --rate 44100
check "FLAC of float samples is a usage error" exits 2 "$render" song.xm x.flac --format f32
check "--rate 44100 writes 44100 frames a second, as long" \
  bash -c "'$render' song.xm r.wav --rate 44100 -q && [ \"\$(soxi -r r.wav) \$(soxi -s r.wav)\" = '44100 1354752' ]"
check "--rate 7999 is a usage error" exits 2 "$render" song.xm x.wav --rate 7999
check "--format f32 writes a float WAV within one 16-bit step of the 16-bit one" \
  bash -c "'$render' song.xm f.wav --format f32 -q && [ \"\$(soxi -e f.wav)\" = 'Floating Point PCM' ] &&
    sox -m -v 1 f.wav -v -1 full.wav -n stat 2>&1 | awk '/Maximum amplitude/ { exit !(\$3 <= 2 / 32768) }'"
check "--format s24 is a usage error" exits 2 "$render" song.xm x.wav --format s24
check "a WAV into a pipe carries its length: sox reads it without a warning" \
  bash -c "'$render' song.xm - --loops 2 --start-order 1 2>/dev/null | sox -t wav - piped.wav 2>sox.err && [ ! -s sox.err ] &&
    '$render' song.xm loops.wav --loops 2 --start-order 1 -q && cmp -s <(sox piped.wav -t raw -) <(sox loops.wav -t raw -)"
check "... also a float WAV at 22050 Hz of 7.3 s" \
  bash -c "'$render' song.xm - --seconds 7.3 --rate 22050 --format f32 2>/dev/null | sox -t wav - p.wav 2>sox.err && [ ! -s sox.err ] && [ \$(soxi -s p.wav) = 160965 ]"
check "'-' as the input reads the module from standard input" bash -c "'$render' - in.wav -q <song.xm && cmp -s in.wav full.wav"
check "... also into standard output" bash -c "'$render' - - -q <song.xm | cmp -s - full.wav"
check "an empty standard input is a failure" exits 1 "$render" - x.wav </dev/null
check "a disk full in an Ogg file names the cause" \
  bash -c "ulimit -f 60; trap '' XFSZ; '$render' song.xm cut.ogg 2>&1 | grep -q 'File too large' && [ ! -e cut.ogg ]"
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
check "... saying so, as cat does" grep -qx 'xm-render: .: Is a directory' err
check "a file that is no module is refused" exits 1 "$render" "$notModule" x.wav
check "... as not an XM module" grep -q 'not an XM module' err
check "xm-info reads a module through a pipe" bash -c "cat song.xm | '$info' /dev/stdin >piped.txt 2>piped.err"
check "... as from the file, with no warning" bash -c "grep -qx 'tracker: \"MilkyTracker\"' piped.txt && ! grep -q 'ID text' piped.err"
check "xm-info warns about a missing ID text" exits 0 "$info" unlabelled.xm
check "... on stderr" grep -q 'ID text' err
# The module cut short: each tool loads it and says so in one line.
head -c $(($(stat -c %s song.xm) - 1000)) song.xm >cut-short.xm
check "xm-info of a module cut short warns in one line" exits 0 "$info" cut-short.xm
check "... beginning 'warning:' and saying where it ends" \
  bash -c "[ \$(grep -c . err) = 1 ] && grep -Eq '^xm-info: warning: cut-short.xm: the file ends [0-9,]+ bytes? early: instrument' err"
check "xm-render of it renders, with the same line" exits 0 "$render" cut-short.xm cut-short.wav -q
check "... once" bash -c "[ \$(grep -c 'warning: cut-short.xm: the file ends ' err) = 1 ]"
check "xm-info to a full device is a failure" bash -c "'$info' song.xm >/dev/full 2>/dev/null; [ \$? = 1 ]"
check "xm-info of a missing file is a failure" exits 1 "$info" no-such.xm

check "xm-info --json is JSON with the song's fields and its instruments' samples" exits 0 "$info" --json song.xm
check "... title, tracker, channels, orders, patterns, duration_seconds, instrument 2 'lead' and its sample" python3 -c "
import json, sys
d = json.load(open('out'))
assert (d['title'], d['tracker'], d['channels'], d['orders'], d['patterns']) == ('', 'MilkyTracker', 8, 4, 3), d
assert d['duration_seconds'] == 30.72, d['duration_seconds']
lead = d['instruments'][1]
assert lead['name'] == 'lead' and len(lead['samples']) == 1 and lead['samples'][0]['length'] > 0, lead
assert len(d['instruments']) == 128 and d['instruments'][3]['samples'] == []
"
# A title with a quote, a backslash, a tab and a byte above 127 (20 bytes).
printf 'Extended Module: a "b" \\ c\t\351         ' >odd.xm; tail -c +38 song.xm >>odd.xm
"$info" --json odd.xm >odd.json 2>/dev/null
check "... with the title's quote and backslash escaped, the rest still JSON" \
  python3 -c "import json, sys; sys.exit(not json.load(open('odd.json'))['title'].startswith('a \"b\" \\\\ c'))"
check "xm-info --short: one line per file, a refused one a failure on stderr" exits 1 "$info" --short song.xm no-such.xm song.xm
check "... two lines" test "$(wc -l <out)" = 2
check "... of length, channels, orders, patterns, instruments, title, tracker" \
  grep -qx 'song.xm: 0:30.72, 8 channels, 4 orders, 3 patterns, 3 instruments, "", MilkyTracker' out
check "... and the refused file named on stderr" grep -q '^xm-info: no-such.xm: No such file' err
check "xm-info --json of several files: one object each, the refused one with its error" \
  bash -c "'$info' --json song.xm no-such.xm 2>/dev/null | python3 -c '
import json, sys
s, d, i, files = sys.stdin.read(), json.JSONDecoder(), 0, []
while s[i:].strip():
    o, i = d.raw_decode(s, len(s) - len(s[i:].lstrip()))
    files.append((o[\"file\"], \"error\" in o))
sys.exit(files != [(\"song.xm\", False), (\"no-such.xm\", True)])'"
check "xm-info --json --short is a usage error" exits 2 "$info" --json --short song.xm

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
  tr '\r' '\n' <tty.out | sed "s/\x1b\\[2K//g" | grep "  ord " >tty.lines
  widest=$(awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }' tty.lines)
  check "... keeps its status line within 80 columns (widest $widest)" test "$widest" -gt 40 -a "$widest" -lt 80
  check "... with the song's length beside its time" grep -q "0:2[3-9].[0-9] / 0:30.7" tty.lines
  check "... and one meter cell per channel (8)" grep -qE '\[[] .:=+*#-]{8}\]' tty.lines
  check "... with the pattern, speed and BPM beside them" grep -qE ' ord 3/4 pat [0-9]+ row +[0-9]+  spd [0-9]+ bpm [0-9]+  8 ch \[' tty.lines
fi
exit $fail
