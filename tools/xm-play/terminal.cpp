#include "tools/xm-play/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

termios gSaved;
bool gKeyMode = false;
volatile sig_atomic_t gStop = 0;  // the signal's number
// Standard input ended (end of file, hang-up, /dev/null): from then on
// waiting for a key only waits. Reading on would return at once, forever.
bool gInputEnded = false;

void OnSignal(int signal) {
  if (gStop == 0) gStop = signal;
}

// A reader of standard output that went away (xm-play | head) ends the
// player as it ends any filter, by SIGPIPE and silently, but never with
// the terminal left in key mode.
void OnClosedPipe(int signal) {
  if (gKeyMode) tcsetattr(0, TCSANOW, &gSaved);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

int ReadByte(int ms) {
  if (gInputEnded) {
    if (ms > 0) poll(nullptr, 0, ms);
    return -1;
  }
  pollfd p{0, POLLIN, 0};
  int ready = poll(&p, 1, ms);
  if (ready <= 0) return -1;
  unsigned char c;
  ssize_t n = read(0, &c, 1);
  if (n == 1) return c;
  // A terminal in key mode returns 0 only when nothing is waiting; anything
  // else that reads 0 or fails has ended.
  if ((n == 0 && !gKeyMode) || n < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    gInputEnded = true;
    if (ms > 0) poll(nullptr, 0, ms);
  }
  return -1;
}

}  // namespace

void EnterKeyMode() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  struct sigaction pipe {};
  pipe.sa_handler = OnClosedPipe;
  sigemptyset(&pipe.sa_mask);
  sigaction(SIGPIPE, &pipe, nullptr);
  if (!isatty(0) || tcgetattr(0, &gSaved) != 0) return;
  termios raw = gSaved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) == 0) {
    gKeyMode = true;
    std::atexit(LeaveKeyMode);
  }
}

void LeaveKeyMode() {
  if (!gKeyMode) return;
  tcsetattr(0, TCSANOW, &gSaved);
  gKeyMode = false;
}

int StopSignal() { return gStop; }

int ReadKey(int ms) {
  int c = ReadByte(ms);
  if (c != 27) return c;
  // Arrow keys come as ESC [ A ... ESC [ D (ESC O A ... in application mode).
  int b = ReadByte(20);
  if (b != '[' && b != 'O') return KEY_NONE;
  switch (ReadByte(20)) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    default: return KEY_NONE;
  }
}

int TerminalColumns() {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool OutputIsTerminal() { return isatty(1) != 0; }
