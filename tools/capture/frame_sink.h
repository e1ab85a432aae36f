// What becomes of each frame the presentation draws during a capture: a
// hash line, a PNG file, a video frame, or nothing when it is not chosen.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/capture/options.h"
#include "tools/capture/video_writer.h"
#include "tools/common/progress.h"

struct CaptureRun {
  const CaptureOptions* options;
  uint64_t frame;  // the next frame drawn
  uint64_t firstFrame;
  uint64_t lastFrame;
  uint64_t frameStep;  // 1 at 120 frames per second, 2 at 60, ...
  bool failed;
  uint64_t chosenCount;
  VideoWriter* video;  // null without --video
  Progress progress;
  std::vector<uint32_t> scaled;
};

// The headless window's frame sink; `user` is the CaptureRun. Asks the
// presentation to close after the last chosen frame or a failed write.
void CaptureFrame(const uint32_t* pixels, int width, int height, void* user);
