#include "tools/common/progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

Progress StartProgress(bool quiet, const char* unit, double total) {
  auto now = std::chrono::steady_clock::now();
  return Progress{!quiet && isatty(2) != 0, unit, total, now, now - std::chrono::seconds(1), 0, nullptr};
}

int FormatProgress(char* out, int size, const char* unit, double done, double total,
                   double seconds) {
  double rate = seconds > 0 ? done / seconds : 0;
  int percent = total > 0 ? static_cast<int>(100 * done / total) : 0;
  int n = std::snprintf(out, size, "%.0f of %.0f %s (%d%%), %.1f %s/s", done, total, unit,
                        percent, rate, unit);
  if (rate > 0 && done < total && n < size) {
    long left = static_cast<long>((total - done) / rate + 0.5);
    n += std::snprintf(out + n, size - n, ", %ld:%02ld left", left / 60, left % 60);
  }
  return n < size ? n : size - 1;
}

void ShowProgress(Progress* p, double done) {
  if (!p->enabled) return;
  auto now = std::chrono::steady_clock::now();
  if (now - p->lastShown < std::chrono::milliseconds(200) && done < p->total) return;
  p->lastShown = now;
  char line[160];
  double seconds = std::chrono::duration<double>(now - p->start).count();
  int n = FormatProgress(line, sizeof line, p->unit, done, p->total, seconds);
  if (p->note != nullptr && *p->note != '\0' && n < static_cast<int>(sizeof line)) {
    int more = std::snprintf(line + n, sizeof line - n, "; %s", p->note);
    n = n + more < static_cast<int>(sizeof line) ? n + more : static_cast<int>(sizeof line) - 1;
  }
  std::fprintf(stderr, "\r%s%*s", line, p->width > n ? p->width - n : 0, "");
  std::fflush(stderr);
  p->width = n;
}

void EndProgress(Progress* p) {
  if (!p->enabled || p->width == 0) return;
  std::fprintf(stderr, "\r%*s\r", p->width, "");
  std::fflush(stderr);
  p->width = 0;
}
