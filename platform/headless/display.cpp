#include "platform/display.h"

// The headless window is always there and never borderless in earnest.
bool PrepareDisplay(bool, std::string*) { return true; }
