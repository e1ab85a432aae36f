#include "tools/capture/options.h"

#include "base/command_line.h"
#include "tools/capture/video_writer.h"
#include "tools/common/output_file.h"

namespace {

// Whether this build encodes videos through ffmpeg (the Windows build
// writes Y4M alone), so that --help offers only what it writes.
#ifdef _WIN32
constexpr bool kWritesEncodedVideo = false;
#else
constexpr bool kWritesEncodedVideo = true;
#endif

}  // namespace

int ParseCaptureOptions(int argc, char** argv, CaptureOptions* o) {
  CLI::App app{"Renders the presentation offline and deterministically for a seed: chosen "
               "frames as PNG files, their hashes, or a video with the music of exactly "
               "those frames.",
               "molten-glass-capture"};
  SetUpToolArguments(&app);
  std::string frames, seconds, scale;
  app.add_option("--seed", o->seed,
                 "the random seed, 0 ... 4294967295 (default 1, the README's pictures; the live "
                 "show takes the calendar second it starts)")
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
  auto* fpsOption = app.add_option(
                 "--fps", o->fps,
                 kWritesEncodedVideo
                     ? "frames per second written: 120 (30 for a .gif), or a whole part of it such "
                       "as 60 (every second frame; the sound stays in step)"
                     : "frames per second written: 120, or a whole part of it such as 60 (every "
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
#ifdef _WIN32
  // This build starts no ffmpeg: Y4M alone.
  app.add_option("--video", o->videoPath,
                 "write the chosen frames (one range) as a .y4m video, \"-\" a Y4M stream to "
                 "standard output")
#else
  app.add_option("--video", o->videoPath,
                 "write the chosen frames (one range) as a video: .y4m directly, \"-\" a Y4M "
                 "stream to standard output; through ffmpeg .webm (VP9 and Opus), .gif (its own "
                 "palette, no sound), .mp4, .mkv, .mov, .avi (H.264 and AAC)")
#endif
      ->type_name("FILE");
  app.add_option("--audio", o->audioPath,
                 "also write the music of those frames (one range) to this WAV file")
      ->type_name("WAV");
  app.add_flag("--no-audio", o->noAudio,
               kWritesEncodedVideo ? "leave the music out of the video (an ffmpeg video carries it "
                                     "by default; Y4M has none)"
                                   : "accepted as elsewhere (a Y4M video carries no music)");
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
  // A day of show at most: beyond it a typo (an extra digit) would start
  // weeks of drawing.
  if (LastSelectedFrame(o->frames) >= kMostFrames) {
    return UsageError(app, std::string(framesOption->count() ? "--frames: frame " : "--seconds: frame ") +
                               std::to_string(LastSelectedFrame(o->frames)) +
                               " is beyond 24 hours of show (frames 0 ... " +
                               std::to_string(kMostFrames - 1) + ")");
  }
  if (fpsOption->count() == 0 && VideoKindOf(o->videoPath) == VideoKind::kGif) o->fps = 30;
  if (!scale.empty()) {
    if (!ParseFrameSize(scale, &o->size, &error)) return UsageError(app, "--scale: " + error);
    o->scaled = true;
  }
  if (o->outDir.empty() && !o->hash && o->videoPath.empty() && o->audioPath.empty()) {
    return UsageError(app, "one of --out, --hash, --video, --audio is needed");
  }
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
