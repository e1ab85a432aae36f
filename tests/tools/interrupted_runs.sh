#!/usr/bin/env bash
# Interrupted and limited runs of xm-render and the capture tool leave no
# half-written file: Ctrl-C (SIGINT) and SIGTERM mid-render remove the
# output, say so in one line and end with 130 and 143; under a file-size
# limit (ulimit -f) the write fails, the output is removed, the status is 1.
#   interrupted_runs.sh XM_RENDER CAPTURE MODULE
set -u
render=$1 capture=$2 module=$3
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Job control: background jobs keep SIGINT (a script's would ignore it).
set -m
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; fail=1; }

# interrupt SIGNAL OUTPUT COMMAND...: starts the command, waits until its
# output holds a megabyte (far from its end) and sends the signal; sets
# $code and leaves its stderr in err.
interrupt() {
  local sig=$1 out=$2
  shift 2
  "$@" >/dev/null 2>err &
  local pid=$! waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$(stat -c %s "$out" 2>/dev/null || echo 0)" -lt 1048576 ]; do
    sleep 0.02
    waited=$((waited + 1))
    [ $waited -lt 3000 ] || break
  done
  kill -"$sig" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  code=$?
}

# expect WHAT WANTED_CODE OUTPUT MESSAGE: the status, no output left, one
# line on stderr that matches MESSAGE.
expect() {
  local what=$1 want=$2 out=$3 message=$4
  if [ "$code" != "$want" ]; then bad "$what: exit $code, not $want ($(head -c 300 err))"; return; fi
  if [ -e "$out" ]; then bad "$what: $out is left ($(stat -c %s "$out") bytes)"; return; fi
  if ! grep -qE "$message" err; then bad "$what: stderr does not say \"$message\": $(head -c 300 err)"; return; fi
  ok "$what: exit $code, $(tr -d '\r' <err | grep -E "$message")"
}

cp "$module" song.xm
interrupt INT long.wav "$render" song.xm long.wav --seconds 1800 -q
expect "xm-render, Ctrl-C mid-render" 130 long.wav "^xm-render: interrupted; removed the unfinished long.wav$"
interrupt TERM long.wav "$render" song.xm long.wav --seconds 1800 -q
expect "xm-render, SIGTERM mid-render" 143 long.wav "^xm-render: terminated; removed the unfinished long.wav$"
bash -c "ulimit -f 40; exec '$render' song.xm cut.wav -q" 2>err
code=$?
expect "xm-render under ulimit -f 40" 1 cut.wav "^xm-render: cut.wav: File too large$"

interrupt TERM part.y4m "$capture" --seed 1 --seconds 0-60 --video part.y4m -q
expect "capture, SIGTERM mid-video" 143 part.y4m "^molten-glass-capture: terminated; removed the unfinished part.y4m$"
interrupt INT part.y4m "$capture" --seed 1 --seconds 0-60 --video part.y4m -q
expect "capture, Ctrl-C mid-video" 130 part.y4m "^molten-glass-capture: interrupted; removed the unfinished part.y4m$"
bash -c "ulimit -f 40; exec '$capture' --seed 1 --seconds 0-2 --audio part.wav -q" 2>err
code=$?
expect "capture --audio under ulimit -f 40" 1 part.wav "File too large"
bash -c "ulimit -f 2000; exec '$capture' --seed 1 --seconds 0-2 --video part.y4m -q" 2>err
code=$?
expect "capture --video under ulimit -f 2000" 1 part.y4m "^molten-glass-capture: part.y4m: File too large$"
if command -v ffmpeg >/dev/null; then
  # ffmpeg writes the file: it is ended before the file goes.
  interrupt INT part.mp4 "$capture" --seed 1 --seconds 0-60 --video part.mp4 -q
  expect "capture through ffmpeg, Ctrl-C" 130 part.mp4 "^molten-glass-capture: interrupted; removed the unfinished part.mp4$"
  if pgrep -f "ffmpeg.*$work" >/dev/null; then bad "ffmpeg still runs"; fi
fi
exit $fail
