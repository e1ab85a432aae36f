#include "shell/startup.h"

#include "shell/frame_loop.h"
#include "shell/screen.h"
#include "shell/timeline.h"
#include "shell/window.h"

int RunPresentation() {
  static Timeline timeline;
  tickElapsed = 0;
  if (!SetUpWindow()) return 0;
  FillRotationTables(gScreen);
  InitTimeline(&timeline);
  return RunFrameLoop(&timeline);
}
