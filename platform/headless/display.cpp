#include "platform/display.h"

// The headless window is always there and never borderless in earnest.
bool PrepareDisplay(bool, std::string*) { return true; }

// The virtual device always opens and says nothing.
void SetMissingAudioNote(const char*) {}
void QuietSoundSystemMessages() {}
