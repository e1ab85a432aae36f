// Set by PrepareDisplay: the window stays 640x480 and resizable instead of
// going borderless over the monitor.
#pragma once

extern bool gPresentationWindowed;
