# Sourced by the Windows checks: Wine with a private prefix under the
# build folder, inside the private X server of tests/e2e/x11_session.sh.
#   StartWineSession BUILD_DIR   X server, window manager, Wine prefix
#   RunWine ARGS...              wine ARGS (in the background: sets APP_PID)
#   WaitForWineWindow TITLE      like WaitForWindow, allowing Wine 30 s to start
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/x11_session.sh"

StartWineSession() {
  command -v wine >/dev/null || { echo "skip: wine missing"; exit $SKIP; }
  export WINEPREFIX="$(cd "$1" && pwd)/wine-prefix"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # No sound server unless a check starts one.
  export PULSE_SERVER="unix:/nonexistent"
  StartX11Session
  trap StopWineSession EXIT
  # A fresh Wine server: one left by an earlier check may be shutting down.
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || { echo "FAIL: cannot create the Wine prefix"; exit 1; }
  fi
}

StopWineSession() {
  [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null
  APP_PID=
  wineserver -k >/dev/null 2>&1
  StopX11Session
}

# Wine's own messages (ALSA's complaints when no sound server exists, say)
# go to $WINE_STDERR, not into the check's log.
RunWine() {
  wine "$@" 2>>"${WINE_STDERR:-/dev/null}" &
  APP_PID=$!
}

WaitForWineWindow() { WaitForWindow "$1" 30; }

# CheckBorderless WINDOW: the window covers the 1920x1080 screen.
CheckBorderless() {
  local geometry
  geometry=$(xwininfo -id "$1")
  echo "$geometry" | grep -E 'Absolute|Width|Height'
  echo "$geometry" | grep -q 'Absolute upper-left X:  0' || { echo "FAIL: not at x 0"; fail=1; }
  echo "$geometry" | grep -q 'Absolute upper-left Y:  0' || { echo "FAIL: not at y 0"; fail=1; }
  echo "$geometry" | grep -q 'Width: 1920' || { echo "FAIL: width is not 1920"; fail=1; }
  echo "$geometry" | grep -q 'Height: 1080' || { echo "FAIL: height is not 1080"; fail=1; }
}

# PixelAt PNG X Y: the colour of one pixel as "r,g,b" (0 ... 255).
PixelAt() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
