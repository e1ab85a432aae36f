// molten-glass-capture: runs the presentation on the headless backend and
// writes chosen frames as PNG files, prints their hashes, or writes them as
// a video with the music of exactly those frames.
//
//   molten-glass-capture --seed N --frames 0,296,1600-1610 --out DIR
//   molten-glass-capture --seed N --frames 0-100 --hash
//   molten-glass-capture --seed N --seconds 10-25 --video part.mp4 --audio part.wav
//
// The options are in options.h, what each frame becomes in frame_sink.h,
// the run in capture_run.h.
#include <csignal>

#include "tools/capture/capture_run.h"
#include "tools/capture/options.h"
#include "tools/common/interrupt.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  // A reader or encoder that goes away early is an error this tool reports.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  CatchInterruptions("molten-glass-capture");
  CaptureOptions options;
  if (int code = ParseCaptureOptions(argc, argv, &options); code >= 0) return code;
  return RunCapture(options);
}
