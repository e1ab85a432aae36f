#include "tools/common/interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <cstdio>
#include <cstdlib>
#include <io.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Everything the handler reads lies in fixed storage: it may run between
// any two statements of the tool.
constexpr int kSlots = 4;
constexpr size_t kPathBytes = 4096;
char gPaths[kSlots][kPathBytes];
volatile sig_atomic_t gMarked[kSlots];
volatile sig_atomic_t gWriter;
char gTool[64];
bool gTerminal;

void Append(char* line, size_t size, const char* text) {
  size_t used = std::strlen(line);
  size_t n = std::strlen(text);
  if (n > size - 1 - used) n = size - 1 - used;
  std::memcpy(line + used, text, n);
  line[used + n] = '\0';
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "interrupted";
    case SIGTERM: return "terminated";
    default: return "hung up";
  }
}

// Ends the marked output's writer and removes the marked files that are
// regular files; the names removed are added to `line` when given.
void RemoveMarked(char* line, size_t size) {
#ifndef _WIN32
  if (gWriter > 0) {
    kill(static_cast<pid_t>(gWriter), SIGKILL);
    while (waitpid(static_cast<pid_t>(gWriter), nullptr, 0) < 0 && errno == EINTR) {
    }
    gWriter = 0;
  }
#endif
  bool first = true;
  for (int i = 0; i < kSlots; ++i) {
    if (!gMarked[i]) continue;
#ifdef _WIN32
    bool removed = std::remove(gPaths[i]) == 0;
#else
    // Only a regular file: never a device, a pipe or a folder.
    struct stat info;
    bool removed = lstat(gPaths[i], &info) == 0 && S_ISREG(info.st_mode) && unlink(gPaths[i]) == 0;
#endif
    gMarked[i] = 0;
    if (!removed || line == nullptr) continue;
    Append(line, size, first ? "; removed the unfinished " : ", ");
    Append(line, size, gPaths[i]);
    first = false;
  }
}

void OnInterruption(int sig) {
  static char line[kPathBytes + 256];
  line[0] = '\0';
  if (gTerminal) Append(line, sizeof line, "\r\n");  // below a progress line
  Append(line, sizeof line, gTool);
  Append(line, sizeof line, ": ");
  Append(line, sizeof line, SignalName(sig));
  RemoveMarked(line, sizeof line);
  Append(line, sizeof line, "\n");
#ifdef _WIN32
  _write(2, line, static_cast<unsigned>(std::strlen(line)));
  _exit(128 + sig);
#else
  ssize_t ignored = write(2, line, std::strlen(line));
  (void)ignored;
  // Ends by the signal itself (the handler was reset), so whoever started
  // the tool sees it was interrupted.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);
#endif
}

}  // namespace

void CatchInterruptions(const char* tool) {
  gTool[0] = '\0';
  Append(gTool, sizeof gTool, tool);
#ifdef _WIN32
  gTerminal = _isatty(2) != 0;
  std::signal(SIGINT, OnInterruption);
  std::signal(SIGTERM, OnInterruption);
#else
  gTerminal = isatty(2) != 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterruption;
  sigfillset(&action.sa_mask);  // one cleanup at a time
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    // A signal ignored by whoever started the tool (nohup, a background
    // job without job control) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

void MarkUnfinished(const std::string& path) {
  if (path.empty() || path == "-" || path.size() >= kPathBytes) return;
  for (int i = 0; i < kSlots; ++i) {
    if (gMarked[i]) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    gMarked[i] = 1;
    return;
  }
}

void MarkFinished(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    if (gMarked[i] && path == gPaths[i]) gMarked[i] = 0;
  }
}

void SetUnfinishedWriter(long pid) { gWriter = static_cast<sig_atomic_t>(pid); }

void RemoveUnfinishedOutputs() { RemoveMarked(nullptr, 0); }
