#!/usr/bin/env bash
# Measures the SDL build's present paths under Xvfb at 1920x1080 and prints,
# for each, the frame rate, the process's CPU share of one core and the time
# from the start of the program to its first presented frame. Figures, not a
# verdict: it fails only when a run shows no window or presents nothing.
#   present_rate.sh PRESENTATION OUTDIR [SECONDS]
set -u
app=$1
out=$2
seconds=${3:-3}
mkdir -p "$out"
. "$(dirname "$0")/x11_session.sh"
StartX11Session
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
ticks=$(getconf CLK_TCK)
fail=0

# Field N of the stats file.
stat_field() { sed -nE "s/^$2 (.*)/\1/p" "$1"; }
# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now_ms() { date +%s%3N; }

# Measure LABEL ENV...: one run of the presentation with these variables.
Measure() {
  local label=$1
  shift
  local stats="$out/stats-$label.txt"
  rm -f "$stats"
  local start
  start=$(now_ms)
  env "$@" MG_PRESENT_STATS="$stats" "$app" &
  APP_PID=$!
  if ! WaitForWindow "Molten Glass Cathedral" >/dev/null; then
    echo "$label: FAIL: no window"; fail=1; kill "$APP_PID"; APP_PID=; return
  fi
  sleep 1.5  # past the start
  local f1 s1 c1 w1 f2 s2 c2 w2
  f1=$(stat_field "$stats" frames); s1=$(stat_field "$stats" seconds)
  c1=$(cpu_ticks "$APP_PID"); w1=$(now_ms)
  sleep "$seconds"
  f2=$(stat_field "$stats" frames); s2=$(stat_field "$stats" seconds)
  c2=$(cpu_ticks "$APP_PID"); w2=$(now_ms)
  local first presenter
  first=$(stat_field "$stats" first_present_ms)
  presenter=$(stat_field "$stats" presenter)
  xdotool key Escape
  WaitForExit "$APP_PID" 2
  APP_PID=
  if [ -z "$f1" ] || [ -z "$f2" ] || [ "$f2" = "$f1" ]; then
    echo "$label: FAIL: no frames presented"; fail=1; return
  fi
  awk -v l="$label" -v p="$presenter" -v f1="$f1" -v f2="$f2" -v s1="$s1" -v s2="$s2" \
      -v c1="$c1" -v c2="$c2" -v w1="$w1" -v w2="$w2" -v t="$ticks" -v first="$first" \
      -v start="$start" 'BEGIN {
    printf "%-22s %-10s %7.1f fps %6.1f%% CPU  first frame after %4.0f ms\n", l, p,
           (f2 - f1) / (s2 - s1), 100 * (c2 - c1) / t / ((w2 - w1) / 1000), first - start }'
}

echo "present paths at $(xdotool getdisplaygeometry | tr ' ' x), ${seconds} s each:"
Measure default
Measure probe MG_PRESENT=probe
Measure opengl MG_PRESENT=renderer SDL_RENDER_DRIVER=opengl
Measure opengles2 MG_PRESENT=renderer SDL_RENDER_DRIVER=opengles2
Measure software MG_PRESENT=renderer SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
exit $fail
