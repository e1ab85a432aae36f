// The display of the desktop program, checked before the presentation
// starts: what its command line asks of the window backend.
#pragma once
#include <string>

// Connects to the display; false with *error set when there is no real one
// (a backend's invisible stand-in driver does not count unless asked for).
// windowed: keep the 640x480 resizable window instead of going borderless
// over the monitor.
bool PrepareDisplay(bool windowed, std::string* error);
