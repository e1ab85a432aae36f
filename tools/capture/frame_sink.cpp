#include "tools/capture/frame_sink.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/frame_hash.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "tools/common/frame_image.h"
#include "tools/common/frame_scale.h"

namespace {

void Fail(CaptureRun* run) {
  run->failed = true;
  HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

}  // namespace

void CaptureFrame(const uint32_t* pixels, int width, int height, void* user) {
  auto* run = static_cast<CaptureRun*>(user);
  const CaptureOptions& o = *run->options;
  uint64_t frame = run->frame++;
  if (run->failed) return;
  // The presentation draws one frame more after the close it was asked
  // for; the count ends at the last chosen one.
  if (frame <= run->lastFrame) ShowProgress(&run->progress, static_cast<double>(frame + 1));
  bool chosen = FrameSelected(o.frames, frame) &&
                (frame - run->firstFrame) % run->frameStep == 0;
  if (chosen) {
    ++run->chosenCount;
    if (o.hash) {
      std::printf("frame-%06" PRIu64 " %016" PRIx64 "\n", frame, HashFrame(pixels, width, height));
      if (std::ferror(stdout)) return Fail(run);  // reported by FinishStandardOutput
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
        std::fprintf(stderr, "molten-glass-capture: cannot write \"%s\": %s\n", path.c_str(),
                     errno ? std::strerror(errno) : "write error");
        return Fail(run);
      }
    }
  }
  if (frame == run->lastFrame) HeadlessPostMessage(MSG_CLOSE, 0, 0);
}
