// molten-glass-capture: runs the presentation on the headless backend and
// writes chosen frames as PNG files, prints their hashes, or writes them as
// a video with the music of exactly those frames.
//
//   molten-glass-capture --seed N --frames 0,296,1600-1610 --out DIR
//   molten-glass-capture --seed N --frames 0-100 --hash
//   molten-glass-capture --seed N --seconds 10-25 --video part.mp4 --audio part.wav
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/frame_hash.h"
#include "base/frame_selection.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "shell/startup.h"
#include "tools/capture/capture_audio.h"
#include "tools/capture/video_writer.h"
#include "tools/common/frame_image.h"
#include "tools/common/frame_scale.h"
#include "tools/common/interrupt.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr int kFrameRate = 120;

// What the command line asked for, filled in by ParseArguments. When a video or a WAV is wanted,
// frames holds exactly one range.
struct CaptureOptions {
  uint32_t seed = 0;
  std::vector<FrameRange> frames;
  int fps = kFrameRate;
  bool scaled = false;
  // Also the size given to the video writer when nothing is scaled, so the default must equal the
  // size of the frames the presentation draws.
  FrameSize size{640, 480};
  std::string outDir;
  bool hash = false;
  std::string videoPath;
  std::string audioPath;
  bool noAudio = false;
  bool quiet = false;
};

// State shared between main and CaptureFrame, which receives it through the sink's user pointer.
// main sets it up in member order by aggregate initialisation, so a new or moved field has to be
// matched there.
struct CaptureRun {
  const CaptureOptions* options;
  // Number of the next frame to arrive; after the run it is the count of frames that arrived,
  // chosen or not.
  uint64_t frame;
  uint64_t firstFrame;
  uint64_t lastFrame;
  uint64_t frameStep;  // 1 at 120 frames per second, 2 at 60, ...
  bool failed;
  uint64_t chosenCount;
  VideoWriter* video;
  Progress progress;
  std::vector<uint32_t> scaled;
};

// Returns -1 when the capture should go on, otherwise the exit code that main returns at once.
// Checks that need several options together come after the parser has run.
int ParseArguments(int argc, char** argv, CaptureOptions* o) {
  CLI::App app{"Renders the presentation offline and deterministically for a seed: chosen "
               "frames as PNG files, their hashes, or a video with the music of exactly "
               "those frames.",
               "molten-glass-capture"};
  SetUpToolArguments(&app);
  std::string frames, seconds, scale;
  app.add_option("--seed", o->seed, "the random seed, 0 ... 4294967295 (the live show takes the calendar second it starts)")
      ->required()
      ->type_name("N")
      ->check(WholeNumberIn(0, 0xFFFFFFFFll));
  auto* framesOption =
      app.add_option("--frames", frames,
                     "frame numbers and ranges at 120 per second, e.g. 0,296,1600-1610")
          ->type_name("LIST");
  auto* secondsOption =
      app.add_option("--seconds", seconds,
                     "a time range instead, e.g. 10-25 (frames 1200 ... 2999) or 12.5")
          ->type_name("A-B");
  framesOption->excludes(secondsOption);
  // Only divisors of 120 are accepted, because a lower rate is made by leaving out whole frames:
  // 24 keeps one frame in 120 / 24 = 5.
  app.add_option("--fps", o->fps,
                 "frames per second written: 120, or a whole part of it such as 60 (every "
                 "second frame; the sound stays in step)")
      ->type_name("N")
      ->check(CLI::IsMember({120, 60, 40, 30, 24, 20, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1}));
  app.add_option("--scale", scale,
                 "stretch PNG and video frames to this size, nearest neighbour, e.g. "
                 "1440x1080 or 1920x1080 as the live show")
      ->type_name("WxH");
  app.add_option("--out", o->outDir, "write DIR/frame-NNNNNN.png for each chosen frame")
      ->type_name("DIR");
  app.add_flag("--hash", o->hash,
               "print one 64-bit hash per chosen frame (of the 640x480 frame, never scaled)");
  app.add_option("--video", o->videoPath,
                 "write the chosen frames (one range) as a video: .y4m directly, \"-\" a Y4M "
                 "stream to standard output, anything else (e.g. .mp4) through ffmpeg")
      ->type_name("FILE");
  app.add_option("--audio", o->audioPath,
                 "also write the music of those frames (one range) to this WAV file")
      ->type_name("WAV");
  app.add_flag("--no-audio", o->noAudio,
               "leave the music out of the video (an ffmpeg video carries it by default; Y4M "
               "has none)");
  app.add_flag("-q,--quiet", o->quiet, "no progress line (none either when stderr is no terminal)");
  if (int code = ParseToolArguments(&app, argc, argv); code >= 0) return code;

  std::string error;
  if (framesOption->count() == 0 && secondsOption->count() == 0) {
    return UsageError(app, "--frames or --seconds is needed");
  }
  bool parsed = framesOption->count() != 0
                    ? ParseFrameSelection(frames, &o->frames, &error)
                    : ParseTimeSelection(seconds, kFrameRate, &o->frames, &error);
  if (!parsed) return UsageError(app, (framesOption->count() ? "--frames: " : "--seconds: ") + error);
  if (!scale.empty()) {
    if (!ParseFrameSize(scale, &o->size, &error)) return UsageError(app, "--scale: " + error);
    o->scaled = true;
  }
  if (o->outDir.empty() && !o->hash && o->videoPath.empty() && o->audioPath.empty()) {
    return UsageError(app, "one of --out, --hash, --video, --audio is needed");
  }
  // The WAV covers one unbroken stretch from the first to the last frame; a list with gaps such as
  // 0,296 would leave the pictures out of step with it. A single number counts as a range of one
  // frame.
  if ((!o->videoPath.empty() || !o->audioPath.empty()) && o->frames.size() != 1) {
    return UsageError(app, "--video and --audio take one range of frames (A-B), not a list");
  }
  if (o->audioPath == "-") {
    return UsageError(app, "--audio needs a file (standard output carries only a Y4M video)");
  }
  if (o->videoPath == "-" && o->hash) {
    return UsageError(app, "--hash and --video - cannot share standard output");
  }
  if (!o->videoPath.empty() && !o->audioPath.empty() && SameFile(o->videoPath, o->audioPath)) {
    return UsageError(app, "--video and --audio name the same file");
  }
  return -1;
}

// Records the failure and asks the presentation to close. This does not end the run at once:
// CaptureFrame can still be called, and main reads the flag after RunPresentation has returned.
void Fail(CaptureRun* run) {
  run->failed = true;
  HeadlessPostMessage(MSG_CLOSE, 0, 0);
}

// Receives the drawn frames, numbered from 0, and passes the chosen ones to the hash, the video
// and the PNG folder in that order. Frames before the first chosen one are counted too, because a
// frame's number comes only from counting the calls.
void CaptureFrame(const uint32_t* pixels, int width, int height, void* user) {
  auto* run = static_cast<CaptureRun*>(user);
  const CaptureOptions& o = *run->options;
  uint64_t frame = run->frame++;
  if (run->failed) return;
  // The presentation draws one frame more after the close it was asked
  // for; the count ends at the last chosen one.
  if (frame <= run->lastFrame) ShowProgress(&run->progress, static_cast<double>(frame + 1));
  // The step is counted from the first chosen frame, not from 0: the range 1201-1210 at 60 per
  // second keeps 1201, 1203, 1205, 1207 and 1209.
  bool chosen = FrameSelected(o.frames, frame) &&
                (frame - run->firstFrame) % run->frameStep == 0;
  if (chosen) {
    ++run->chosenCount;
    // Hashing takes the frame as drawn, before the scaling below, so --scale cannot change a hash.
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
      // The zero padding makes names sort in numeric order up to frame 999999. The 12 digits that
      // --frames allows at most give 23 characters and the terminator, which fit in the buffer.
      std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", frame);
      std::string path = o.outDir + name;
      // Cleared so that a failure that sets no errno prints "write error" and not the reason of
      // some older call.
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

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // A reader or encoder that goes away early is an error this tool reports.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  CatchInterruptions("molten-glass-capture");
  CaptureOptions options;
  if (int code = ParseArguments(argc, argv, &options); code >= 0) return code;
  std::string error;
  // Folder, encoder and sound are dealt with before the presentation starts, so that a problem
  // there is reported before any frame is drawn.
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
  // Written completely before OpenVideoWriter starts ffmpeg, which reads this same file when the
  // video carries the music.
  if (!options.audioPath.empty() &&
      !WriteCaptureAudio(options.audioPath, firstFrame, lastFrame)) {
    return kExitFailure;
  }
  // Without --audio the music for the video goes into a file of our own,
  // removed from its folder at once: ffmpeg reads it through the
  // descriptor it inherits, and no name is left behind whatever happens.
  std::string soundForVideo = muxAudio ? options.audioPath : "";
  int soundDescriptor = -1;
#ifndef _WIN32
  if (muxAudio && soundForVideo.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string temporary = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                            "/molten-glass-capture-XXXXXX";
    // mkstemp fills in the name and creates the file. Its descriptor is closed again because
    // WriteCaptureAudio takes a path, not a descriptor.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
      std::fprintf(stderr, "molten-glass-capture: cannot make a file for the video's sound: %s\n",
                   std::strerror(errno));
      return kExitFailure;
    }
    close(fd);
    const bool written = WriteCaptureAudio(temporary, firstFrame, lastFrame);
    // The reading descriptor must be opened before the name is removed: the data then lives on
    // until the last descriptor is closed. Opened without O_CLOEXEC, it passes into ffmpeg under
    // the same number.
    soundDescriptor = written ? open(temporary.c_str(), O_RDONLY) : -1;
    std::remove(temporary.c_str());
    if (!written) return kExitFailure;
    if (soundDescriptor < 0) {
      std::fprintf(stderr, "molten-glass-capture: cannot read the video's sound again: %s\n",
                   std::strerror(errno));
      return kExitFailure;
    }
    soundForVideo = "/dev/fd/" + std::to_string(soundDescriptor);
  }
#endif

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
  // The seed stands in for the calendar second that the live show starts from, so it has to be set
  // before RunPresentation.
  HeadlessSetCalendarSeconds(options.seed);
  // Has to outlive RunPresentation, since the sink is given its address. With --fps 24 the frame
  // step is 120 / 24 = 5. The progress total is lastFrame + 1 because the frames before the first
  // chosen one are drawn as well.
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
    // Closed even after a failed run: this waits for ffmpeg and brings out the reason behind a
    // failed WriteVideoFrame, which CaptureFrame leaves unprinted.
    if (!CloseVideoWriter(&video, &error)) {
      std::fprintf(stderr, "molten-glass-capture: %s: %s\n",
                   options.videoPath == "-" ? "standard output" : options.videoPath.c_str(),
                   error.c_str());
      ok = false;
      // The video on standard output has been reported: once is enough.
      reported = options.videoPath == "-";
    }
    // ffmpeg has been waited for by now, so its process id may already belong to another process
    // and must not be kept.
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
  // frame is one past the last frame that arrived, so a full run leaves it above lastFrame. With
  // lastFrame 100 and a presentation that ends after 90 frames it is 90, and the capture counts as
  // failed.
  if (run.frame <= run.lastFrame) {
    std::fprintf(stderr, "molten-glass-capture: the presentation ended at frame %" PRIu64 "\n",
                 run.frame);
    return kExitFailure;
  }
  if (!options.quiet) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The two counts differ: frames 1200-2999 at 60 per second give 900 written, shown as 15.00 s
    // of video, but 3000 drawn, and the speed is worked out from the drawn ones.
    const uint64_t written = run.chosenCount;
    const uint64_t drawn = lastFrame + 1;
    std::string what;
    if (!options.videoPath.empty()) {
      what = (options.videoPath == "-" ? std::string("standard output") : options.videoPath) +
             (muxAudio ? " (with the music)" : "");
    } else if (!options.outDir.empty()) {
      what = options.outDir;
    } else {
      what = options.hash ? "hashes" : options.audioPath;
    }
    std::fprintf(stderr,
                 "molten-glass-capture: %s: %" PRIu64 " frames at %d per second (%.2f s), "
                 "%" PRIu64 " drawn in %.1f s (%.0f frames/s)\n",
                 what.c_str(), written, options.fps,
                 static_cast<double>(written) / options.fps, drawn, seconds,
                 seconds > 0 ? drawn / seconds : 0.0);
  }
  return exitCode;
}
