// molten-glass-capture: runs the presentation on the headless backend and
// writes chosen frames as PNG files or prints their hashes.
//
//   molten-glass-capture --seed N --frames 0,296,1600-1610 --out DIR
//   molten-glass-capture --seed N --frames 0-100 --hash
//   molten-glass-capture --seed N --frames 0-9999 --video demo.mp4 [--audio demo.wav]
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/window.h"
#include "shell/startup.h"
#include "platform/headless/headless_audio.h"
#include "tools/capture/capture_audio.h"
#include "tools/capture/frame_selection.h"
#include "tools/capture/video_writer.h"
#include "tools/common/frame_image.h"

namespace {

struct CaptureOptions {
  uint32_t seed = 0;
  bool seedGiven = false;
  std::vector<FrameRange> frames;
  std::string outDir;
  bool hash = false;
  std::string videoPath;
  std::string audioPath;
};

struct CaptureRun {
  const CaptureOptions* options;
  uint64_t frame;
  uint64_t lastFrame;
  bool failed;
  VideoWriter* video;
  bool progress;
};

void Usage() {
  std::fprintf(stderr,
               "usage: molten-glass-capture --seed N --frames LIST (--out DIR | --hash)\n"
               "  LIST: frame numbers and ranges, e.g. 0,296,1600-1610\n"
               "  --out DIR  write DIR/frame-NNNNNN.png for each chosen frame\n"
               "  --hash     print one 64-bit hash per chosen frame\n"
               "  --video F  write the chosen frames at 120 per second to F: .y4m directly,\n"
               "             anything else (e.g. .mp4) through ffmpeg\n"
               "  --audio W  write the music of those frames to the WAV file W (and into the video)\n");
}

bool ParseSeed(const char* text, uint32_t* seed) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') {
    return false;
  }
  *seed = static_cast<uint32_t>(v);
  return true;
}

// 0 on success, otherwise the exit code after printing the reason.
int ParseArguments(int argc, char** argv, CaptureOptions* options) {
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--seed" && hasValue) {
      if (!ParseSeed(argv[++i], &options->seed)) {
        std::fprintf(stderr, "molten-glass-capture: bad seed \"%s\"\n", argv[i]);
        return 2;
      }
      options->seedGiven = true;
    } else if (arg == "--frames" && hasValue) {
      std::string error;
      if (!ParseFrameSelection(argv[++i], &options->frames, &error)) {
        std::fprintf(stderr, "molten-glass-capture: %s\n", error.c_str());
        return 2;
      }
      framesGiven = true;
    } else if (arg == "--out" && hasValue) {
      options->outDir = argv[++i];
    } else if (arg == "--video" && hasValue) {
      options->videoPath = argv[++i];
    } else if (arg == "--audio" && hasValue) {
      options->audioPath = argv[++i];
    } else if (arg == "--hash") {
      options->hash = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 1;
    } else {
      std::fprintf(stderr, "molten-glass-capture: unknown or incomplete option \"%s\"\n",
                   arg.c_str());
      Usage();
      return 2;
    }
  }
  bool anyOutput = !options->outDir.empty() || options->hash || !options->videoPath.empty() ||
                   !options->audioPath.empty();
  if (!options->seedGiven || !framesGiven || !anyOutput) {
    std::fprintf(stderr,
                 "molten-glass-capture: --seed, --frames and one of --out, --hash, --video, "
                 "--audio are needed\n");
    Usage();
    return 2;
  }
  return 0;
}

bool PrepareOutDir(const std::string& dir) {
#ifdef _WIN32
  int made = mkdir(dir.c_str());  // the C runtime's mkdir takes no mode
#else
  int made = mkdir(dir.c_str(), 0777);
#endif
  if (made != 0 && errno != EEXIST) {
    std::fprintf(stderr, "molten-glass-capture: cannot create \"%s\": %s\n", dir.c_str(),
                 std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(dir.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "molten-glass-capture: \"%s\" is not a writable folder\n", dir.c_str());
    return false;
  }
  return true;
}

void CaptureFrame(const uint32_t* pixels, int width, int height, void* user) {
  auto* run = static_cast<CaptureRun*>(user);
  uint64_t frame = run->frame++;
  if (run->failed) return;
  if (run->progress && (frame % 120 == 0 || frame == run->lastFrame)) {
    std::fprintf(stderr, "\rframe %" PRIu64 " of %" PRIu64 " (%3d%%)", frame, run->lastFrame,
                 static_cast<int>(100 * frame / (run->lastFrame ? run->lastFrame : 1)));
    if (frame == run->lastFrame) std::fputc('\n', stderr);
  }
  if (FrameSelected(run->options->frames, frame)) {
    if (run->video != nullptr && !WriteVideoFrame(run->video, pixels)) {
      std::fprintf(stderr, "molten-glass-capture: the video encoder stopped\n");
      run->failed = true;
      HeadlessPostMessage(MSG_CLOSE, 0, 0);
      return;
    }
    if (run->options->hash) {
      std::printf("frame-%06" PRIu64 " %016" PRIx64 "\n", frame, HashFrame(pixels, width, height));
    }
    if (!run->options->outDir.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", frame);
      std::string path = run->options->outDir + name;
      if (!WriteFramePng(path, pixels, width, height)) {
        std::fprintf(stderr, "molten-glass-capture: cannot write \"%s\"\n", path.c_str());
        run->failed = true;
        HeadlessPostMessage(MSG_CLOSE, 0, 0);
        return;
      }
    }
  }
  if (frame == run->lastFrame) HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  CaptureOptions options;
  if (int code = ParseArguments(argc, argv, &options); code != 0) return code;
  if (!options.outDir.empty() && !PrepareOutDir(options.outDir)) return 1;

  uint64_t lastFrame = LastSelectedFrame(options.frames);
  if (!options.audioPath.empty() && !WriteCaptureAudio(options.audioPath, lastFrame)) return 1;

  VideoWriter video{};
  if (!options.videoPath.empty()) {
    std::string error;
    if (!OpenVideoWriter(&video, options.videoPath, options.audioPath, 640, 480, &error)) {
      std::fprintf(stderr, "molten-glass-capture: %s\n", error.c_str());
      return 1;
    }
  }

  HeadlessReset();
  // Frames alone: the picture never waits for the sound, and the sound of
  // a capture comes from the offline renderer above.
  HeadlessResetAudio();
  HeadlessSetAudioAvailable(false);
  HeadlessSetCalendarSeconds(options.seed);
  CaptureRun run{&options, 0, lastFrame, false, options.videoPath.empty() ? nullptr : &video,
                 isatty(2) != 0 && !options.videoPath.empty()};
  HeadlessSetFrameSink(CaptureFrame, &run);
  int exitCode = RunPresentation();
  std::fflush(stdout);
  if (!options.videoPath.empty() && !CloseVideoWriter(&video)) {
    std::fprintf(stderr, "molten-glass-capture: the video encoder failed\n");
    return 1;
  }
  if (run.failed) return 1;
  if (run.frame <= run.lastFrame) {
    std::fprintf(stderr, "molten-glass-capture: the presentation ended at frame %" PRIu64 "\n",
                 run.frame);
    return 1;
  }
  return exitCode;
}
