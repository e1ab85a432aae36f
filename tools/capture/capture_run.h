// molten-glass-capture's run: the outputs opened, the presentation run on
// the headless backend with the frame sink, the outputs finished and the
// summary line.
#pragma once
#include "tools/capture/options.h"

// Captures what the options ask for; the exit status.
int RunCapture(const CaptureOptions& options);
