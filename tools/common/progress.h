// One progress line on stderr: done, total, speed and time left. Shown only
// when stderr is a terminal and the tool was not asked to be quiet.
#pragma once
#include <chrono>
#include <cstdint>

struct Progress {
  bool enabled;
  const char* unit;  // "frames", "s of music", ...
  double total;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point lastShown;
  int width;  // of the last line, for clearing it
  const char* note;  // null, or a text the caller keeps up to date, shown after the figures
};

// enabled is false when quiet or when stderr is not a terminal.
Progress StartProgress(bool quiet, const char* unit, double total);
// Redraws at most five times a second.
void ShowProgress(Progress* progress, double done);
// Clears the line.
void EndProgress(Progress* progress);
// The progress text itself ("120 of 240 frames (50%), 61.2 frames/s, 0:02
// left"), kept apart for the tests.
int FormatProgress(char* out, int size, const char* unit, double done, double total,
                   double seconds);
