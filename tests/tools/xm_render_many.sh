#!/usr/bin/env bash
# xm-render over several modules: each sound beside its module or in
# --out-dir, the kind by --kind, a failure that stops only its own module,
# never a module overwritten; the tags each kind carries (read back with
# ffprobe and soxi); MP3; and the peers' spellings of options answered with
# ours.
#   xm_render_many.sh XM_RENDER XM_INFO VERSION TITLED.xm UNTITLED.xm
set -u
render=$1 info=$2 version=$3 titled=$4 untitled=$5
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
tag() {  # tag FILE KEY: the tag's value as ffprobe reads it (format or stream)
  ffprobe -v error -show_entries "format_tags=$2:stream_tags=$2" -of default=nw=1:nk=1 "$1" | head -n 1
}
samples() { sox "$1" -t raw - 2>/dev/null | cmp -s - <(sox "$2" -t raw - 2>/dev/null); }
export -f samples

cp "$titled" vor.xm
cp "$untitled" walk.xm
cp vor.xm mod.tune
cp walk.xm LOUD.XM

# --- several modules ---
check "two modules: each WAV beside its module" \
  bash -c "'$render' -q --seconds 1 vor.xm walk.xm && [ \$(soxi -s vor.wav) = 48000 ] && [ \$(soxi -s walk.wav) = 48000 ]"
check "one module without OUT goes beside it too" exits 0 "$render" -q --seconds 1 mod.tune
check "... an Amiga name extended (mod.tune.wav), a module's extension replaced in any case" \
  bash -c "[ -s mod.tune.wav ] && '$render' -q --seconds 1 LOUD.XM && [ -s LOUD.wav ]"
check "--out-dir and --kind: into the folder (made), of that kind, nothing beside" \
  bash -c "'$render' -q --seconds 1 --kind flac --out-dir outdir/deeper vor.xm walk.xm &&
    [ \"\$(soxi -t outdir/deeper/vor.flac) \$(soxi -t outdir/deeper/walk.flac)\" = 'flac flac' ] && [ ! -e vor.flac ]"
check "... the very samples of a render on its own" \
  bash -c "'$render' -q --seconds 1 vor.xm alone.flac && samples alone.flac outdir/deeper/vor.flac"
printf 'not a module at all' >bad.xm
check "a missing and a refused module fail, the others are rendered (exit 1)" \
  exits 1 "$render" -q --seconds 1 --out-dir f missing.xm bad.xm vor.xm
check "... one line for each failure, naming its module" \
  bash -c "[ \$(wc -l <err) = 2 ] && grep -q '^xm-render: missing.xm: No such file or directory$' err &&
    grep -q '^xm-render: bad.xm: module rejected: ' err && [ -s f/vor.wav ] && [ ! -e f/bad.wav ]"
mkdir -p a b
cp vor.xm a/song.xm
cp walk.xm b/song.xm
check "two modules of one name into one folder: the first keeps it, the second fails" \
  exits 1 "$render" -q --seconds 1 --out-dir same a/song.xm b/song.xm
check "... saying so" grep -q '^xm-render: b/song.xm: its output same/song.wav is also that of a/song.xm' err
check "... and the file is the first module's" samples same/song.wav f/vor.wav
cp vor.xm t.xm
cp walk.xm t.flac
check "an output that would be another module of the run is refused" \
  exits 1 "$render" -q --seconds 1 --kind flac t.xm t.flac vor.xm
check "... the module left as it was" cmp -s t.flac walk.xm
check "... the others rendered" bash -c "[ -s t.flac.flac ] && [ -s vor.flac ]"
check "one module named twice is a usage error" exits 2 "$render" -q vor.xm ./vor.xm
check "an OUT after several modules is a usage error naming it" exits 2 "$render" -q vor.xm walk.xm o.wav
check "... that points at --out-dir" grep -q '"o.wav": one OUT takes one module; with 2 modules .*--out-dir' err
check "'-' is a module only alone" exits 2 "$render" -q - vor.xm
check "... and standard output only for one module" exits 2 "$render" -q vor.xm walk.xm -
check "... written to, then, by nothing" test ! -s out
check "'-' without OUT has no name to write beside" exits 2 "$render" -q - <vor.xm
check "--kind and OUT of another kind disagree" exits 2 "$render" -q --kind flac vor.xm x.wav
check "--out-dir and OUT cannot be combined" exits 2 "$render" -q --out-dir d vor.xm x.wav
check "--kind names only the kinds written" exits 2 "$render" -q --kind aiff vor.xm
check "... listing them" grep -q '(wav, flac, ogg, opus, mp3)' err
check "--info alone describes every module and writes nothing" \
  bash -c "rm -f vor.wav walk.wav && '$render' --info vor.xm walk.xm >info.txt &&
    [ \$(grep -c '^title: ' info.txt) = 2 ] && [ ! -e vor.wav ] && [ ! -e walk.wav ]"

# --- tags ---
namesOf() { "$info" "$1" | sed -n '/^instrument names:$/,/^heap:/p' | sed -n 's/^  [0-9.]* "\(.*\)"$/\1/p'; }
comment() { ffprobe -v error -show_entries format_tags=comment:stream_tags=comment -of default=nw=1:nk=1 "$1"; }
names=$(namesOf vor.xm)
check "the test module has names to carry" test "$(wc -l <<<"$names")" -gt 2
"$render" -q --seconds 1 --out-dir tags vor.xm walk.xm
for kind in flac ogg opus mp3; do
  "$render" -q --seconds 1 --kind "$kind" --out-dir tags vor.xm walk.xm
  check "$kind: the title" test "$(tag "tags/vor.$kind" title)" = "VoR Theme"
  check "$kind: the instrument and sample names as the comment, one a line" test "$(comment "tags/vor.$kind")" = "$names"
  check "$kind: no title for a module without one, its names still" \
    bash -c "[ -z '$(tag "tags/walk.$kind" title)' ] && [ '$(comment "tags/walk.$kind")' = '$(namesOf walk.xm)' ]"
done
# libsndfile's names for the program: SOFTWARE in FLAC and Vorbis, ENCODER
# in Opus; in MP3 ID3v2's TSSE (before LAME's words, where LAME wrote a
# tag; alone in a tag of ours where it wrote ID3v1 only).
check "flac: the program" bash -c "[[ '$(tag tags/vor.flac software)' == 'xm-render $version'* ]]"
check "ogg: the program" bash -c "[[ '$(tag tags/vor.ogg software)' == 'xm-render $version'* ]]"
check "opus: the program" bash -c "[[ '$(tag tags/vor.opus encoder)' == 'xm-render $version'* ]]"
for m in vor walk; do
  check "mp3 ($m): the program" \
    bash -c "[[ '$(ffprobe -v error -show_entries format_tags=encoder -of default=nw=1:nk=1 tags/$m.mp3)' == 'xm-render $version'* ]]"
  check "... and still every frame for a decoder" \
    bash -c "[ \$(ffmpeg -v error -i tags/$m.mp3 -f s16le - | wc -c) -ge \$((48000 * 4)) ]"
done
check "soxi reads FLAC's title" bash -c "soxi -a tags/vor.flac | grep -qix 'title=VoR Theme'"
check "wav: the title and the program in LIST INFO" \
  test "$(tag tags/vor.wav title)|$(tag tags/vor.wav encoder)" = "VoR Theme|xm-render $version"
check "... read from a pipe as well (the chunk before the samples)" \
  bash -c "'$render' -q --seconds 1 vor.xm - | ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 - | grep -qx 'VoR Theme'"
check "... the WAV's length still right for sox" test "$(soxi -s tags/vor.wav)" = 48000
check "wav: no title for a module without one, the program still" \
  test "$(tag tags/walk.wav title)|$(tag tags/walk.wav encoder)" = "|xm-render $version"
check "a float WAV carries the chunk too" \
  bash -c "'$render' -q --seconds 1 --format f32 vor.xm f.wav && [ \"\$(soxi -e f.wav)\" = 'Floating Point PCM' ] &&
    [ '$(tag tags/vor.wav title)' = \"\$(ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 f.wav)\" ]"

# --- MP3 ---
check "a .mp3 name writes MPEG layer III, stereo, at the rate asked" \
  bash -c "'$render' -q --seconds 2 --rate 44100 vor.xm o.mp3 &&
    [ \"\$(ffprobe -v error -show_entries stream=codec_name,channels,sample_rate -of csv=p=0 o.mp3)\" = mp3,44100,2 ]"
check "... about as long as asked (the encoder's padding aside)" \
  bash -c "ffprobe -v error -show_entries format=duration -of csv=p=0 o.mp3 | awk '{ exit !(\$1 >= 2 && \$1 < 2.1) }'"
check "... as loud as the WAV (RMS within 0.5 dB: half of each block lost is 3 dB)" \
  bash -c "'$render' -q --seconds 2 --rate 44100 vor.xm o.wav &&
    a=\$(ffmpeg -v error -i o.mp3 -f wav - | sox -t wav - -n stat 2>&1 | awk '/RMS     amplitude/ {print \$3}') &&
    b=\$(sox o.wav -n stat 2>&1 | awk '/RMS     amplitude/ {print \$3}') &&
    awk -v a=\"\$a\" -v b=\"\$b\" 'BEGIN { d = 20 * log(a / b) / log(10); exit !(d > -0.5 && d < 0.5) }'"
check "float samples into MP3" exits 0 "$render" -q --seconds 1 --format f32 vor.xm f.mp3
check "MP3 at 96000 Hz is a usage error" exits 2 "$render" -q --rate 96000 vor.xm x.mp3
check "... naming the rates it takes" grep -q 'MP3 takes 8000, 11025, .* 48000 Hz only, not 96000' err

# --- the peers' spellings ---
while IFS='|' read -r arguments said; do
  # shellcheck disable=SC2086
  exits 2 "$render" $arguments vor.xm x.wav
  check "'$arguments' is a usage error: $said" bash -c 'head -n 1 err | grep -qxF -- "xm-render: $1"' _ "$said"
done <<'CASES'
-f 44100|-f is not an option; did you mean --rate 44100?
-f44100|-f is not an option; did you mean --rate 44100?
--frequency=22050|--frequency is not an option; did you mean --rate 22050?
--samplerate 44100|--samplerate is not an option; did you mean --rate 44100?
-o y.wav|-o is not an option; did you mean "xm-render IN y.wav" (OUT after the module)?
--output y.wav|--output is not an option; did you mean "xm-render IN y.wav" (OUT after the module)?
-c|-c is not an option; did you mean "xm-render IN -" (a WAV on standard output)?
-a 2|-a is not an option; did you mean --volume 0-25 (2 dB steps, 25 is unity)?
--amplify 2|--amplify is not an option; did you mean --volume 0-25 (2 dB steps, 25 is unity)?
--gain -6|--gain is not an option; did you mean --volume 22?
--gain 3|--gain is not an option; did you mean --volume 25 (unity, the loudest)?
-l|-l is not an option; did you mean --loops N (N passes)?
--loop|--loop is not an option; did you mean --loops N (N passes)?
--repeat 2|--repeat is not an option; did you mean --loops 3?
--repeat -1|--repeat is not an option; did you mean --seconds S (a song played for ever has no end to write)?
-t 20|-t is not an option; did you mean --seconds 20?
--end-time 20|--end-time is not an option; did you mean --seconds 20?
-s 3|-s is not an option; did you mean --start-order 3?
-M 0,2-3|-M is not an option; did you mean --mute 1,3-4?
-S 1|-S is not an option; did you mean --solo 2?
--float|--float is not an option; did you mean --format f32?
--output-type flac|--output-type is not an option; did you mean --kind flac?
--stereo 50|--stereo is not an option; xm-render keeps the module's own panning and stereo separation
-m|-m is not an option; xm-render writes stereo only
-i spline|-i is not an option; did you mean --interpolation cubic?
--filter 8|--filter is not an option; did you mean --interpolation sinc?
--no-such-thing|--no-such-thing is not an option (xm-render --help lists them)
CASES
check "... and nothing was written" test ! -e x.wav
check "a value of ours that looks like an option is no option" exits 2 "$render" -q --volume -3 vor.xm x.wav
check "... its own message" grep -q -- '--volume: "-3" is not a whole number' err
check "after '--' a name is a file" exits 1 "$render" -q -- -f
check "... read as one" grep -q '^xm-render: -f: No such file or directory$' err
exit $fail
