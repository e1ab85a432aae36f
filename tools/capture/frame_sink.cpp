#include "tools/capture/frame_sink.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/frame_hash.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "tools/common/frame_image.h"
#include "tools/common/frame_scale.h"
#include "tools/common/program_end.h"

namespace {

void Fail(CaptureRun* run) {
  run->failed = true;
  HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

// Where no progress line is shown (stderr no terminal), a run that will
// take over a minute says so once, from the speed of its first seconds.
void EstimateLongRun(CaptureRun* run, uint64_t drawn) {
  if (run->estimated || run->progress.enabled || run->options->quiet || drawn < 60) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - run->progress.start).count();
  if (seconds < 2) return;
  run->estimated = true;
  const uint64_t total = run->lastFrame + 1;
  const double rate = static_cast<double>(drawn) / seconds;
  const double whole = static_cast<double>(total) / rate;
  if (whole <= 60) return;
  const uint64_t s = static_cast<uint64_t>(whole + 0.5);
  std::fprintf(stderr,
               "molten-glass-capture: about %" PRIu64 ":%02" PRIu64 ":%02" PRIu64
               " to draw %" PRIu64 " frames (%" PRIu64 " written) at %.0f frames/s\n",
               s / 3600, s / 60 % 60, s % 60, total, static_cast<uint64_t>(run->progress.total), rate);
  std::fflush(stderr);
}

}  // namespace

uint64_t CountWrittenFrames(const std::vector<FrameRange>& frames, uint64_t frameStep) {
  std::vector<FrameRange> ranges = frames;
  std::sort(ranges.begin(), ranges.end(),
            [](const FrameRange& a, const FrameRange& b) { return a.first < b.first; });
  const uint64_t first = ranges.empty() ? 0 : ranges.front().first;
  uint64_t count = 0, next = first;  // the first frame not yet counted
  for (const FrameRange& r : ranges) {
    uint64_t from = r.first > next ? r.first : next;
    if (from > r.last) continue;
    // The written frames are first + k * frameStep.
    const uint64_t firstK = (from - first + frameStep - 1) / frameStep;
    const uint64_t lastK = (r.last - first) / frameStep;
    if (lastK >= firstK) count += lastK - firstK + 1;
    next = r.last + 1;
  }
  return count;
}

void CaptureFrame(const uint32_t* pixels, int width, int height, void* user) {
  auto* run = static_cast<CaptureRun*>(user);
  const CaptureOptions& o = *run->options;
  uint64_t frame = run->frame++;
  if (run->failed) return;
  bool chosen = FrameSelected(o.frames, frame) &&
                (frame - run->firstFrame) % run->frameStep == 0;
  // The presentation draws one frame more after the close it was asked
  // for; the count ends at the last chosen one. The frames drawn before
  // the first written one are shown apart, and the speed counts from there.
  if (frame < run->firstFrame) {
    std::snprintf(run->leadIn, sizeof run->leadIn, "lead-in: frame %" PRIu64 " of %" PRIu64 " drawn",
                  frame + 1, run->firstFrame);
    run->progress.note = run->leadIn;
    ShowProgress(&run->progress, 0);
  } else if (frame == run->firstFrame) {
    run->progress.note = nullptr;
    if (run->progress.enabled) run->progress.start = std::chrono::steady_clock::now();
  }
  if (frame <= run->lastFrame) EstimateLongRun(run, frame + 1);
  if (chosen) {
    ++run->chosenCount;
    ShowProgress(&run->progress, static_cast<double>(run->chosenCount));
    if (o.hash) {
      errno = 0;
      std::printf("frame-%06" PRIu64 " %016" PRIx64 "\n", frame, HashFrame(pixels, width, height));
      if (std::ferror(stdout)) {
        if (IsClosedPipe(errno)) EndByClosedPipe();
        return Fail(run);  // reported by FinishStandardOutput
      }
    }
    const uint32_t* picture = pixels;
    int pictureWidth = width, pictureHeight = height;
    if (o.scaled && (run->video != nullptr || !o.outDir.empty())) {
      ScaleFrame(pixels, width, height, o.size, &run->scaled);
      picture = run->scaled.data();
      pictureWidth = o.size.width;
      pictureHeight = o.size.height;
    }
    if (run->video != nullptr && !WriteVideoFrame(run->video, picture)) {
      // Why comes from closing it (the encoder's exit status or errno).
      return Fail(run);
    }
    if (!o.outDir.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", frame);
      std::string path = o.outDir + name;
      errno = 0;
      if (!WriteFramePng(path, picture, pictureWidth, pictureHeight)) {
        EndProgress(&run->progress);
        std::fprintf(stderr, "molten-glass-capture: %s: %s\n", path.c_str(),
                     errno ? std::strerror(errno) : "write error");
        return Fail(run);
      }
    }
  }
  if (frame == run->lastFrame) HeadlessPostMessage(MSG_CLOSE, 0, 0);
}
