// The script of the presentation, one step per frame.
#pragma once
#include <cstdint>

struct Timeline {
  int32_t introActive;
};

// Start values of every field.
void InitTimeline(Timeline* timeline);
// Draws one frame into gScreen.
void RunTimeline(Timeline* timeline);
