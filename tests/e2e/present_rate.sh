#!/usr/bin/env bash
# Measures the SDL build's present paths under Xvfb at 1920x1080 and prints,
# for each, the frame rate, the process's CPU share of one core, where a
# frame's time goes (copying it into the window system's buffer, handing it
# over, asleep in the frame limiter, the rest: messages, clearing, drawing)
# and the time from the start of the program to its first presented frame.
# Figures, not a verdict on the machine's speed: it fails only when a run
# shows no window or presents nothing, or when the limiter breaks what holds
# on any machine: never more frames than the schedule's 120 a second, and
# never more than one sleep per frame.
#   present_rate.sh PRESENTATION OUTDIR [SECONDS]
set -u
app=$1
out=$2
seconds=${3:-3}
mkdir -p "$out"
. "$(dirname "$0")/x11_session.sh"
StartX11Session
export SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
fail=0

now_ms() { date +%s%3N; }

# Measure LABEL ENV...: one run of the presentation with these variables.
Measure() {
  local label=$1
  shift
  local stats="$out/stats-$label.txt"
  rm -f "$stats" "$stats".*
  local start
  start=$(now_ms)
  env "$@" MG_PRESENT_STATS="$stats" "$app" &
  APP_PID=$!
  if ! WaitForWindow "Molten Glass Cathedral" >/dev/null; then
    echo "$label: FAIL: no window"; fail=1; kill "$APP_PID"; APP_PID=; return
  fi
  sleep 1.5  # past the start
  cp "$stats" "$stats.1" 2>/dev/null
  sleep "$seconds"
  cp "$stats" "$stats.2" 2>/dev/null
  xdotool key Escape
  WaitForExit "$APP_PID" 2
  APP_PID=
  if [ ! -s "$stats.1" ] || [ ! -s "$stats.2" ]; then
    echo "$label: FAIL: no frames presented"; fail=1; return
  fi
  # The totals of the two readings, side by side.
  awk -v l="$label" -v start="$start" '
    FNR == 1 { n++ }
    { v[n "," $1] = $2 }
    END {
      f = v["2,frames"] - v["1,frames"]; s = v["2,seconds"] - v["1,seconds"]
      if (f <= 0 || s <= 0) { printf "%s: FAIL: no frames presented\n", l; exit 1 }
      sleeps = v["2,sleeps"] - v["1,sleeps"]
      copy = 1000 * (v["2,copy_seconds"] - v["1,copy_seconds"]) / f
      show = 1000 * (v["2,show_seconds"] - v["1,show_seconds"]) / f
      asleep = 1000 * (v["2,asleep_seconds"] - v["1,asleep_seconds"]) / f
      line = "%-10s %-10s %7.2f fps %6.1f%% CPU | per frame: copy %5.2f ms, hand-over %5.2f ms, "
      line = line "asleep %5.2f ms, the rest %5.2f ms; %4.2f sleeps, woken %3.0f us late | first frame after %4.0f ms\n"
      printf line, l, v["2,presenter"], f / s, 100 * (v["2,cpu_seconds"] - v["1,cpu_seconds"]) / s,
             copy, show, asleep, 1000 * s / f - copy - show - asleep, sleeps / f,
             (sleeps > 0 ? 1e6 * (v["2,late_seconds"] - v["1,late_seconds"]) / sleeps : 0),
             v["2,first_present_ms"] - start
      bad = 0
      if (f > 120 * s + 2) { printf "%s: FAIL: %d frames in %.3f s, more than the schedule allows\n", l, f, s; bad = 1 }
      if (sleeps > f + 1) { printf "%s: FAIL: %d sleeps for %d frames\n", l, sleeps, f; bad = 1 }
      exit bad
    }' "$stats.1" "$stats.2" || fail=1
}

echo "present paths at $(xdotool getdisplaygeometry | tr ' ' x), ${seconds} s each:"
Measure default
Measure probe MG_PRESENT=probe
Measure opengl MG_PRESENT=renderer SDL_RENDER_DRIVER=opengl
Measure opengles2 MG_PRESENT=renderer SDL_RENDER_DRIVER=opengles2
Measure software MG_PRESENT=renderer SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
exit $fail
