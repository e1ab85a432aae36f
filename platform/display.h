// The display of the desktop program, checked before the presentation
// starts: what its command line asks of the window backend.
#pragma once
#include <string>

// Connects to the display; false with *error set when there is no real one
// (a backend's invisible stand-in driver does not count unless asked for).
// windowed: keep the 640x480 resizable window instead of going borderless
// over the monitor.
bool PrepareDisplay(bool windowed, std::string* error);

// The line the desktop program prints on stderr (once) when no sound device
// opens, e.g. "molten-glass: no sound device; playing silently"; null (the
// default) prints nothing. The sound system's own complaints (ALSA's eight
// lines) are kept off stderr either way.
void SetMissingAudioNote(const char* note);
// Keeps the sound system's own messages off stderr, for programs that open
// an SDL audio device themselves.
void QuietSoundSystemMessages();
