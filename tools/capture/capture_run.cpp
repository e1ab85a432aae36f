#include "tools/capture/capture_run.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/command_line.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "shell/startup.h"
#include "tools/capture/capture_audio.h"
#include "tools/capture/frame_sink.h"
#include "tools/capture/video_writer.h"
#include "tools/common/interrupt.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The music for an encoded video: the --audio file when there is one,
// else a file of our own, removed from its folder at once: ffmpeg reads it
// through the descriptor it inherits, and no name is left behind whatever
// happens. False with a message printed when it cannot be made.
bool PrepareVideoSound(const CaptureOptions& o, uint64_t firstFrame, uint64_t lastFrame,
                       std::string* soundForVideo, int* soundDescriptor) {
  *soundForVideo = o.audioPath;
  *soundDescriptor = -1;
#ifndef _WIN32
  if (soundForVideo->empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string temporary = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                            "/molten-glass-capture-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
      std::fprintf(stderr, "molten-glass-capture: cannot make a file for the video's sound: %s\n",
                   std::strerror(errno));
      return false;
    }
    close(fd);
    const bool written = WriteCaptureAudio(temporary, firstFrame, lastFrame);
    *soundDescriptor = written ? open(temporary.c_str(), O_RDONLY) : -1;
    std::remove(temporary.c_str());
    if (!written) return false;
    if (*soundDescriptor < 0) {
      std::fprintf(stderr, "molten-glass-capture: cannot read the video's sound again: %s\n",
                   std::strerror(errno));
      return false;
    }
    *soundForVideo = "/dev/fd/" + std::to_string(*soundDescriptor);
  }
#else
  (void)firstFrame;
  (void)lastFrame;
#endif
  return true;
}

// "part.mp4 (with the music): 1800 frames at 60 per second (30.00 s), 3600
// drawn in 20.0 s (180 frames/s)"
void PrintSummary(const CaptureOptions& o, const CaptureRun& run, bool muxAudio, double seconds) {
  const uint64_t written = run.chosenCount;
  const uint64_t drawn = run.lastFrame + 1;
  std::string what;
  if (!o.videoPath.empty()) {
    what = (o.videoPath == "-" ? std::string("standard output") : o.videoPath) +
           (muxAudio ? " (with the music)" : "");
  } else if (!o.outDir.empty()) {
    what = o.outDir;
  } else {
    what = o.hash ? "hashes" : o.audioPath;
  }
  std::fprintf(stderr,
               "molten-glass-capture: %s: %" PRIu64 " frames at %d per second (%.2f s), "
               "%" PRIu64 " drawn in %.1f s (%.0f frames/s)\n",
               what.c_str(), written, o.fps, static_cast<double>(written) / o.fps, drawn, seconds,
               seconds > 0 ? drawn / seconds : 0.0);
}

}  // namespace

int RunCapture(const CaptureOptions& options) {
  std::string error;
  if (!options.outDir.empty() && !MakeOutputFolder(options.outDir, &error)) {
    std::fprintf(stderr, "molten-glass-capture: %s\n", error.c_str());
    return kExitFailure;
  }

  const uint64_t firstFrame = options.frames.front().first;
  const uint64_t lastFrame = LastSelectedFrame(options.frames);
  // An encoded video carries the music unless asked not to.
  const bool encoded = !options.videoPath.empty() && !IsY4mOutput(options.videoPath);
  const bool muxAudio = encoded && !options.noAudio;
  if (encoded && !CheckVideoOutput(options.videoPath, muxAudio, &error)) {
    std::fprintf(stderr, "molten-glass-capture: %s\n", error.c_str());
    return kExitFailure;
  }
  if (!options.audioPath.empty() &&
      !WriteCaptureAudio(options.audioPath, firstFrame, lastFrame)) {
    return kExitFailure;
  }
  std::string soundForVideo;
  int soundDescriptor = -1;
  if (muxAudio && !PrepareVideoSound(options, firstFrame, lastFrame, &soundForVideo, &soundDescriptor)) {
    return kExitFailure;
  }

  VideoWriter video{};
  if (!options.videoPath.empty()) {
    if (!OpenVideoWriter(&video, options.videoPath, soundForVideo, options.size.width,
                         options.size.height, options.fps, &error)) {
      std::fprintf(stderr, "molten-glass-capture: %s\n", error.c_str());
      return kExitFailure;
    }
    MarkUnfinished(options.videoPath);
    SetUnfinishedWriter(video.encoder);
  }
  const auto started = std::chrono::steady_clock::now();

  HeadlessReset();
  // Frames alone: the picture never waits for the sound, and the sound of
  // a capture comes from the offline renderer above.
  HeadlessResetAudio();
  HeadlessSetAudioAvailable(false);
  HeadlessSetCalendarSeconds(options.seed);
  CaptureRun run{&options,
                 0,
                 firstFrame,
                 lastFrame,
                 static_cast<uint64_t>(kFrameRate / options.fps),
                 false,
                 0,
                 options.videoPath.empty() ? nullptr : &video,
                 StartProgress(options.quiet, "frames", static_cast<double>(lastFrame + 1)),
                 {}};
  HeadlessSetFrameSink(CaptureFrame, &run);
  int exitCode = RunPresentation();
  EndProgress(&run.progress);

  bool ok = !run.failed;
  bool reported = false;
  if (!options.videoPath.empty()) {
    if (!CloseVideoWriter(&video, &error)) {
      std::fprintf(stderr, "molten-glass-capture: %s: %s\n",
                   options.videoPath == "-" ? "standard output" : options.videoPath.c_str(),
                   error.c_str());
      ok = false;
      // The video on standard output has been reported: once is enough.
      reported = options.videoPath == "-";
    }
    SetUnfinishedWriter(0);
    if (!ok) RemoveFailedOutput(options.videoPath);
    MarkFinished(options.videoPath);
  }
#ifndef _WIN32
  if (soundDescriptor >= 0) close(soundDescriptor);
#endif
  if (reported) {
    std::clearerr(stdout);
  } else if (!FinishStandardOutput("molten-glass-capture")) {
    ok = false;
  }
  if (!ok) return kExitFailure;
  if (run.frame <= run.lastFrame) {
    std::fprintf(stderr, "molten-glass-capture: the presentation ended at frame %" PRIu64 "\n",
                 run.frame);
    return kExitFailure;
  }
  if (!options.quiet) {
    PrintSummary(options, run, muxAudio,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  return exitCode;
}
