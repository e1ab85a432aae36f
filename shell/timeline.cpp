#include "shell/timeline.h"

void InitTimeline(Timeline* timeline) { *timeline = Timeline{1}; }

void RunTimeline(Timeline*) {}
