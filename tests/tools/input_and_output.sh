#!/usr/bin/env bash
# What every module tool does with what it reads and where it writes: one
# reader with the loader's limit for files, pipes and standard input alike
# (refused at once beyond it, in bounded memory), "out of memory" as one
# line, standard output that is the input refused as cat refuses it, a
# reader that closes its pipe ending the tool quietly by SIGPIPE, and one
# wording for every failure: "TOOL: FILE: reason".
#   input_and_output.sh XM_RENDER XM_INFO XM_PLAY MODULE
set -u
render=$(realpath "$1") info=$(realpath "$2") play=$(realpath "$3") module=$(realpath "$4")
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}
# says CODE LINE COMMAND...: exits CODE and stderr is exactly LINE.
says() {
  local want=$1 line=$2
  shift 2
  "$@" >out 2>err
  local code=$?
  [ "$code" = "$want" ] || { echo "  exit $code, not $want: $*"; return 1; }
  [ "$(cat err)" = "$line" ] || { echo "  said \"$(head -c 300 err)\", not \"$line\""; return 1; }
}
cp "$module" song.xm
printf 'This is no module at all, only words.\n' >words.txt

# --- one reader, one limit ---
limit='is larger than any module the player takes (128 MiB)'
truncate -s 2G huge.xm
while IFS='|' read -r name line command; do
  check "$name: $command refuses it in one line" says 1 "$name: $line" bash -c "$command"
done <<CASES
xm-render|standard input $limit|'$render' - o.wav </dev/zero
xm-render|/dev/zero $limit|'$render' /dev/zero o.wav
xm-render|huge.xm $limit|'$render' huge.xm o.wav
xm-info|/dev/zero $limit|'$info' /dev/zero
xm-info|standard input $limit|'$info' - </dev/zero
xm-play|/dev/zero $limit|timeout 20 '$play' -q /dev/zero
xm-play|huge.xm $limit|timeout 20 '$play' -q huge.xm
CASES
check "... and writes nothing" test ! -e o.wav
# Bounds: 128 MiB read at most (no machine takes 10 s for that), memory for
# those bytes once (300 MB), a file too large not read at all. Under the
# sanitizers (whose allocator copies and shadows every byte; they also
# refuse a limited address space) ten times that.
most=300
(ulimit -v 100000 && "$render" --version >/dev/null 2>&1) || most=3000
if [ -x /usr/bin/time ]; then
  for command in "'$render' - o.wav </dev/zero" "'$info' /dev/zero" "'$render' huge.xm o.wav"; do
    /usr/bin/time -f '%e %M' -o cost bash -c "$command" 2>/dev/null
    read -r seconds kilobytes < <(tail -n 1 cost)
    check "$command: $seconds s, $((kilobytes / 1024)) MB (under 10 s, $most MB)" \
      awk -v s="$seconds" -v k="$kilobytes" -v m="$most" 'BEGIN { exit !(s < 10 && k < m * 1024) }'
  done
fi
# A stream within the limit is a module like any other.
check "a module through a pipe renders as the file" \
  bash -c "'$render' song.xm file.wav -q && cat song.xm | '$render' - pipe.wav -q && cmp -s file.wav pipe.wav"
# Out of memory: one line, status 1, not an abort. Only where the address
# space can be limited (AddressSanitizer reserves terabytes).
if [ "$most" = 300 ]; then
  check "out of memory reading a long stream is one line, status 1" \
    says 1 "xm-render: out of memory" bash -c "ulimit -v 100000; head -c 120M /dev/zero | '$render' - o.wav"
fi

# --- nothing lost ---
check "xm-render IN - >> IN is refused" \
  says 2 "xm-render: song.xm: standard output is the module itself; it stays as it is" \
  bash -c "'$render' song.xm - >>song.xm"
check "... also as standard input" \
  says 2 "xm-render: standard input: standard output is the module itself; it stays as it is" \
  bash -c "'$render' - - <song.xm >>song.xm"
check "xm-render IN --info >> IN is refused" says 2 \
  "xm-render: song.xm: standard output is the module itself; it stays as it is" \
  bash -c "'$render' song.xm --info >>song.xm"
check "xm-info IN >> IN is refused" \
  says 1 "xm-info: song.xm: standard output is the module itself; it stays as it is" \
  bash -c "'$info' song.xm >>song.xm"
check "... also with --json" \
  says 1 "xm-info: song.xm: standard output is the module itself; it stays as it is" \
  bash -c "'$info' --json song.xm >>song.xm"
check "... and the module is as it was" cmp -s song.xm "$module"
check "another file on standard output is fine" bash -c "'$info' song.xm >>notes.txt && [ -s notes.txt ]"
# A reader that stops early: the status of SIGPIPE, nothing said.
"$render" song.xm - 2>err | head -c 44 >/dev/null
check "xm-render IN - | head -c 44 ends by SIGPIPE (${PIPESTATUS[0]})" test "${PIPESTATUS[0]}" = 141
check "... saying nothing" test ! -s err

# --- one wording ---
while IFS='|' read -r name line command; do
  check "$name: $command says \"$line\"" says 1 "$name: $line" bash -c "$command"
done <<CASES
xm-render|no-such.xm: No such file or directory|'$render' no-such.xm o.wav
xm-info|no-such.xm: No such file or directory|'$info' no-such.xm
xm-play|no-such.xm: No such file or directory|timeout 20 '$play' -q no-such.xm
xm-render|.: Is a directory|'$render' . o.wav
xm-info|.: Is a directory|'$info' .
xm-play|.: Is a directory|timeout 20 '$play' -q .
xm-render|words.txt: module rejected: not an XM module|'$render' words.txt o.wav
xm-info|words.txt: module rejected: not an XM module|'$info' words.txt
xm-play|words.txt: module rejected: not an XM module|timeout 20 '$play' -q words.txt
xm-render|standard input: module rejected: not an XM module|'$render' - o.wav <words.txt
xm-info|standard input: module rejected: not an XM module|'$info' - <words.txt
xm-play|standard input: module rejected: not an XM module|timeout 20 '$play' -q - <words.txt
CASES
check "a full disk: TOOL: FILE: reason" says 1 "xm-render: /dev/full: No space left on device" \
  "$render" -q song.xm /dev/full
check "xm-info - reads standard input as the file" \
  bash -c "'$info' song.xm >file.txt && '$info' - <song.xm >stdin.txt && cmp -s file.txt stdin.txt"
check "xm-play - plays the module from standard input" \
  says 0 "" bash -c "timeout 20 '$play' -q --seek 30 - <song.xm"
exit $fail
